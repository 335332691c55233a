#pragma once

#include <QByteArray>
#include <QString>

// One GET over real HTTP, its event loop run until the answer comes (at most 5 s).
struct HttpAnswer {
  int status = 0; // 0 when no answer came
  QByteArray contentType;
  QByteArray body;
};

HttpAnswer HttpGet(const QString &url);
