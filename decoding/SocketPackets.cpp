/*
 * Sends or receives one SOCK_SEQPACKET packet per call, with any descriptor carried in an
 * SCM_RIGHTS control message. An interrupted call is retried; other failures raise
 * EDecodeProtocol.
 */
#include "SocketPackets.h"

#include "DecodeProtocol.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

void SendPacket(int Socket, const std::vector<uint8_t>& Packet, int Fd) {
  iovec part{const_cast<uint8_t*>(Packet.data()), Packet.size()};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  // Without a descriptor, no control message is attached at all.
  if (Fd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &Fd, sizeof(int));
  }
  // MSG_NOSIGNAL makes a send to a peer that has gone fail with an error instead of raising
  // SIGPIPE.
  while (sendmsg(Socket, &message, MSG_NOSIGNAL) < 0)
    if (errno != EINTR) throw EDecodeProtocol(std::string("cannot send to the decoding process: ") + std::strerror(errno));
}

TReceived ReceivePacket(int Socket, std::vector<uint8_t>& Packet, TUniqueFd& Fd) {
  Packet.resize(kMaxDecodeMessage);
  iovec part{Packet.data(), Packet.size()};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  // Room for more than one descriptor, so that extra ones are seen (and closed) rather than lost.
  alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t received;
  while ((received = recvmsg(Socket, &message, MSG_CMSG_CLOEXEC)) < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return TReceived::NothingYet;
    if (errno == ECONNRESET) return TReceived::Closed;
    if (errno != EINTR) throw EDecodeProtocol(std::string("cannot read the decoding socket: ") + std::strerror(errno));
  }
  // Each received descriptor is owned here before any check, so a refused packet closes them when
  // the vector goes.
  std::vector<TUniqueFd> fds;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
      fds.emplace_back(fd);
    }
  }
  // A zero-length read without descriptors is the peer's end; a zero-length packet that carries a
  // descriptor is still a packet.
  if (received == 0 && fds.empty()) return TReceived::Closed;
  // MSG_TRUNC means the packet exceeded kMaxDecodeMessage; MSG_CTRUNC means more descriptors came
  // than the room for four holds.
  if (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) throw EDecodeProtocol("a packet too long for the decoding socket");
  if (fds.size() > 1) throw EDecodeProtocol("a packet with more than one descriptor");
  Packet.resize(static_cast<size_t>(received));
  Fd = fds.empty() ? TUniqueFd() : std::move(fds.front());
  return TReceived::Packet;
}
