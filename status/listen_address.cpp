/*
 * Parses and prints server listen addresses. The last colon splits host from port, so "[::1]:9100"
 * gives host ::1 and port 9100. Text with no colon at all is a bare port on defaultHost.
 */
#include "status/listen_address.h"

std::optional<ListenAddress> ParseListenAddress(const QString &text,
                                                const QHostAddress &defaultHost, QString *error) {
  const QString trimmed = text.trimmed();
  QString hostText;
  QString portText = trimmed;
  const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
  if (colon >= 0) {
    hostText = trimmed.left(colon);
    portText = trimmed.mid(colon + 1);
    if (hostText.startsWith(QLatin1Char('[')) && hostText.endsWith(QLatin1Char(']')))
      hostText = hostText.mid(1, hostText.size() - 2);
  }
  bool numeric = false;
  const uint port = portText.toUInt(&numeric);
  // The port is checked before the host: "0", "65536", "abc" and an empty text all fail here.
  if (!numeric || port == 0 || port > 65535) {
    *error = QStringLiteral("'%1' names no TCP port (1-65535) to listen on").arg(text);
    return std::nullopt;
  }
  ListenAddress address{defaultHost, quint16(port)};
  // ":9100" has a colon at position 0, so it gives an empty host, which setAddress rejects.
  if (colon >= 0) {
    if (hostText.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
      address.host = QHostAddress(QHostAddress::LocalHost);
    else if (!address.host.setAddress(hostText)) {
      *error = QStringLiteral("'%1' is not an IP address to listen on").arg(hostText);
      return std::nullopt;
    }
  }
  return address;
}

QString ListenAddressText(const ListenAddress &address) {
  const QString host = address.host.protocol() == QAbstractSocket::IPv6Protocol
                           ? QLatin1Char('[') + address.host.toString() + QLatin1Char(']')
                           : address.host.toString();
  return host + QLatin1Char(':') + QString::number(address.port);
}
