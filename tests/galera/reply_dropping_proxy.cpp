/*
 * Runs one acceptor thread and one relay thread per accepted client, all polling with 100 ms
 * timeouts so the stop flag set by the destructor ends them. Each relay opens its own server
 * connection, passes server bytes back unchanged and cuts the client stream into whole protocol
 * packets, checking each against the armed text under the arm mutex. The first relay to meet the
 * armed statement clears that text, so one arming cuts one connection, and then sets the fired
 * flag.
 */
#include "reply_dropping_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr char kComQuery = 0x03;
constexpr char kComStmtPrepare = 0x16;
constexpr char kComStmtExecute = 0x17;

// Returns -1 when the connection is refused; relay() then closes the client at once.
int ConnectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Loops because send may take fewer bytes than asked; MSG_NOSIGNAL makes a closed peer an error
// return rather than a signal.
bool SendAll(int fd, const char *data, qsizetype size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
    if (sent <= 0)
      return false;
    data += sent;
    size -= sent;
  }
  return true;
}

// Takes the next whole protocol packet (3-byte length, sequence byte, payload) off the buffer.
bool TakePacket(QByteArray &buffer, QByteArray &packet) {
  if (buffer.size() < 4)
    return false;
  const auto byte = [&](int i) { return qsizetype(uint8_t(buffer[i])); };
  // A little-endian 24-bit payload length plus the 4-byte header: length bytes 5, 0, 0 give a
  // 9-byte packet.
  const qsizetype length = 4 + (byte(0) | byte(1) << 8 | byte(2) << 16);
  // A packet split across recv calls stays in the buffer until the rest arrives.
  if (buffer.size() < length)
    return false;
  packet = buffer.left(length);
  buffer.remove(0, length);
  return true;
}

} // namespace

ReplyDroppingProxy::ReplyDroppingProxy(int serverPort) : serverPort_(serverPort) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
  ::listen(listener_, 8);
  // The address was bound with port zero, so the system chose a free port; it is read back here
  // for port().
  socklen_t size = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size);
  port_ = ntohs(address.sin_port);
  // Started last, once the listener and port_ are ready.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

ReplyDroppingProxy::~ReplyDroppingProxy() {
  // Threads see the flag within one poll timeout; the acceptor is joined before the relays so none
  // is added while they are joined.
  stop_ = true;
  acceptor_.join();
  for (std::thread &relay : relays_)
    relay.join();
  ::close(listener_);
}

void ReplyDroppingProxy::arm(const QByteArray &statementText, Drop drop) {
  std::lock_guard lock(armMutex_);
  armedText_ = statementText;
  drop_ = drop;
  fired_ = false;
}

void ReplyDroppingProxy::acceptLoop() {
  while (!stop_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 100) <= 0)
      continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0)
      continue;
    // The lock keeps this append apart from other access to the relay list.
    std::lock_guard lock(relaysMutex_);
    relays_.emplace_back([this, client] { relay(client); });
  }
}

void ReplyDroppingProxy::relay(int client) {
  const int server = ConnectTo(serverPort_);
  QByteArray fromClient, packet;
  bool prepared = false; // the armed text was prepared; its execute runs it
  bool open = server >= 0;
  while (open && !stop_) {
    pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (::poll(ends, 2, 100) <= 0)
      continue;
    char chunk[16384];
    // Server data is forwarded first; a failed read or send ends the relay.
    if (ends[1].revents) {
      const ssize_t got = ::recv(server, chunk, sizeof chunk, 0);
      open = got > 0 && SendAll(client, chunk, got);
    }
    if (!open || !ends[0].revents)
      continue;
    const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
    if (got <= 0)
      break;
    fromClient.append(chunk, got);
    while (open && TakePacket(fromClient, packet)) {
      // The command byte follows the 4-byte header; a packet with no payload counts as command
      // zero.
      const char command = packet.size() > 4 ? packet[4] : 0;
      std::unique_lock lock(armMutex_);
      const bool armedHere = !armedText_.isEmpty() && packet.contains(armedText_);
      const bool runsArmed =
          (armedHere && command == kComQuery) || (prepared && command == kComStmtExecute);
      // A prepare runs nothing, so it only marks this connection; its next execute is then taken
      // as the armed run.
      prepared = prepared || (armedHere && command == kComStmtPrepare);
      if (!runsArmed) {
        lock.unlock();
        open = SendAll(server, packet.constData(), packet.size());
        continue;
      }
      // The mode is copied and the text cleared while still locked, so no other connection fires
      // on the same arming.
      const Drop drop = drop_;
      armedText_.clear();
      lock.unlock();
      // For TheReply the packet goes to the server and the relay waits up to ten seconds for an
      // answer that is never passed on; for BeforeTheServer nothing is sent.
      if (drop == Drop::TheReply && SendAll(server, packet.constData(), packet.size())) {
        // The server's first byte back means the statement has run; it goes nowhere.
        pollfd answer{server, POLLIN, 0};
        ::poll(&answer, 1, 10000);
      }
      fired_ = true;
      // Leaving the loop closes both sockets, which the client sees as the broken link.
      open = false;
    }
  }
  if (server >= 0)
    ::close(server);
  ::close(client);
}
