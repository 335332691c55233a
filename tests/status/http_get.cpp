/*
 * Performs one blocking GET for the status tests by running the event loop until the reply
 * finishes or 5000 ms pass, then copies out its status, content type and body and deletes the
 * reply.
 */
#include "status/http_get.h"

#include "common/test_support.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

HttpAnswer HttpGet(const QString &url) {
  QNetworkAccessManager network;
  QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
  ProcessEventsUntil([reply] { return reply->isFinished(); }, 5000);
  HttpAnswer answer;
  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
  answer.body = reply->readAll();
  delete reply;
  return answer;
}
