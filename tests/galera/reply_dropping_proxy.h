#pragma once

#include <QByteArray>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A TCP proxy on 127.0.0.1 in front of a MariaDB server's port that loses one statement's
// reply, as a link that breaks at the worst moment does. Armed, it passes the client's packets
// on until the one that runs a statement containing the given text (its COM_QUERY, or the
// COM_STMT_EXECUTE after its COM_STMT_PREPARE), and then closes both sides: before that packet
// reaches the server, or once the server has answered it (the statement has run), without
// passing the answer back. Connections made afterwards pass everything.
class ReplyDroppingProxy {
public:
  enum class Drop { BeforeTheServer, TheReply };

  explicit ReplyDroppingProxy(int serverPort);
  ~ReplyDroppingProxy();
  ReplyDroppingProxy(const ReplyDroppingProxy &) = delete;
  ReplyDroppingProxy &operator=(const ReplyDroppingProxy &) = delete;

  int port() const { return port_; }
  void arm(const QByteArray &statementText, Drop drop);
  // Whether the armed statement was met and its connection closed.
  bool fired() const { return fired_; }

private:
  void acceptLoop();
  void relay(int client);

  int serverPort_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> fired_{false};
  std::mutex armMutex_;
  QByteArray armedText_;
  Drop drop_ = Drop::TheReply;
  std::thread acceptor_;
  std::mutex relaysMutex_;
  std::vector<std::thread> relays_;
};
