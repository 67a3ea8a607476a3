/*
 * Adds a trace id and a CRC32 behind the body so that the packet can be checked later. End writes
 * the id first, so the checksum covers it too; Checksum reads both from the last eight bytes and
 * computes the CRC again.
 */
#include "vantor2/stream_debug.h"

#include <glog/logging.h>

#include "vantor2/crc32.h"

namespace vantor2 {

std::atomic<uint32_t> g_trace_id{0};

void StreamDebug::End() {
  const uint32_t id = ++g_trace_id;
  Write(id);
  const char* body = data_->buffer_ + PACKET_HEADER_SIZE;
  const uint32_t crc = Crc32(body, data_->packetsize_ - PACKET_HEADER_SIZE);
  Write(crc);
  Stream::End();
  LOG(INFO) << "@StreamDebug checksum:=" << crc << ", id:=" << id;
}

bool StreamDebug::Checksum() const {
  const size_t size = data_->packetsize_;
  // A shorter packet cannot hold both values, and the subtractions below would wrap.
  if (size < PACKET_HEADER_SIZE + 2 * sizeof(uint32_t)) {
    LOG(INFO) << "@StreamDebug checksum:=0,  crc32:=0, id:=0";
    return false;
  }
  uint32_t stored = 0;
  uint32_t id = 0;
  ReadHeader(reinterpret_cast<char*>(&stored), sizeof(stored), size - sizeof(stored));
  ReadHeader(reinterpret_cast<char*>(&id), sizeof(id), size - 2 * sizeof(uint32_t));
  // For 20 body bytes, 28 follow the header and the CRC covers 24 of them, leaving out itself.
  const uint32_t computed =
      Crc32(data_->buffer_ + PACKET_HEADER_SIZE, size - PACKET_HEADER_SIZE - sizeof(stored));
  if (computed == stored) return true;
  LOG(INFO) << "@StreamDebug checksum:=" << computed << ",  crc32:=" << stored << ", id:=" << id;
  return false;
}

}  // namespace vantor2
