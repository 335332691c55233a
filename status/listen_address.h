#pragma once

#include <QHostAddress>
#include <QString>
#include <optional>

// Where a server listens: an address and a TCP port.
struct ListenAddress {
  QHostAddress host;
  quint16 port = 0;
};

// Reads "PORT", "ADDR:PORT" or "[IPv6]:PORT"; a bare port listens on defaultHost. ADDR is an
// IP address or "localhost". Returns nothing and sets error (a sentence for the operator)
// when the text is none of these or the port is not 1-65535.
std::optional<ListenAddress> ParseListenAddress(const QString &text,
                                                const QHostAddress &defaultHost, QString *error);

// "ADDR:PORT" (IPv6 in brackets), as ParseListenAddress reads it back.
QString ListenAddressText(const ListenAddress &address);
