#pragma once
// Packets of a SOCK_SEQPACKET socket, each with at most one file descriptor riding along.

#include "UniqueFd.h"

#include <cstdint>
#include <vector>

enum class TReceived { Packet, NothingYet, Closed };

// Sends one packet, and Fd with it when it is valid; raises EDecodeProtocol when the socket fails.
void SendPacket(int Socket, const std::vector<uint8_t>& Packet, int Fd = -1);
// Receives one packet and the descriptor that came with it (close-on-exec), if any. NothingYet only on
// a non-blocking socket. Raises EDecodeProtocol for a packet longer than kMaxDecodeMessage, more than
// one descriptor, or a failing socket; descriptors that came with a refused packet are closed.
TReceived ReceivePacket(int Socket, std::vector<uint8_t>& Packet, TUniqueFd& Fd);
