// Parser throughput for both framings by body size, against plain memcpy of the same bytes.
// The wire holds about 4 MiB of packets and is fed in 16 KiB reads, as a link reads it, and
// each packet is dropped as soon as it is cut, as a link's observer drops it.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vantor2/crc32.h"
#include "vantor2/parser.h"
#include "vantor2/stream.h"
#include "vantor2/stream2.h"

namespace {

constexpr size_t kWireBytes = 4 << 20;
constexpr size_t kReadSize = 16 << 10;

template <typename PacketType>
std::string Wire(size_t body_size, size_t* packets) {
  PacketType packet(12);
  const std::string body(body_size, 'b');
  packet.Write(body.data(), body.size());
  packet.End();
  const std::string one(packet.GetNativeStream().buffer_, packet.GetNativeStream().GetSize());
  std::string wire;
  *packets = 0;
  while (wire.size() < kWireBytes) {
    wire += one;
    ++*packets;
  }
  return wire;
}

class CountingSink : public vantor2::PacketSink {
 public:
  bool Take(vantor2::NativeStreamPtr packet) override {
    benchmark::DoNotOptimize(packet->buffer_);
    ++count;
    return true;
  }
  size_t count = 0;
};

template <typename PacketType>
void BM_Parse(benchmark::State& state, vantor2::ParserType type) {
  size_t packets = 0;
  const std::string wire = Wire<PacketType>(state.range(0), &packets);
  std::unique_ptr<vantor2::ProtocolParserInterface> parser(
      vantor2::ProtocolParserInterface::CreateObject(type));
  for (auto _ : state) {
    CountingSink sink;
    for (size_t pos = 0; pos < wire.size(); pos += kReadSize) {
      parser->Parse(wire.data() + pos, std::min(kReadSize, wire.size() - pos), sink);
    }
    if (sink.count != packets) state.SkipWithError("lost packets");
  }
  state.SetItemsProcessed(state.iterations() * packets);
  state.SetBytesProcessed(state.iterations() * wire.size());
}

void BM_ParseStandard(benchmark::State& state) {
  BM_Parse<vantor2::Stream>(state, vantor2::BIN_FORMAT_PARSER);
}
void BM_ParseExtended(benchmark::State& state) {
  BM_Parse<vantor2::StreamEx>(state, vantor2::STREAMEX_PARSER);
}

// The yardstick: copying the same wire once, in the same reads.
void BM_MemcpyWire(benchmark::State& state) {
  size_t packets = 0;
  const std::string wire = Wire<vantor2::Stream>(state.range(0), &packets);
  std::vector<char> dest(kReadSize);
  for (auto _ : state) {
    for (size_t pos = 0; pos < wire.size(); pos += kReadSize) {
      std::memcpy(dest.data(), wire.data() + pos, std::min(kReadSize, wire.size() - pos));
      benchmark::DoNotOptimize(dest.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * packets);
  state.SetBytesProcessed(state.iterations() * wire.size());
}

// Body sizes: 16 B, 256 B, 4 KiB and the largest body each framing allows (about 16 KiB).
BENCHMARK(BM_ParseStandard)->Arg(16)->Arg(256)->Arg(4096)->Arg(16378);
BENCHMARK(BM_ParseExtended)->Arg(16)->Arg(256)->Arg(4096)->Arg(16370);
BENCHMARK(BM_MemcpyWire)->Arg(4096);

// The checksum alone, over a 4 KiB body.
void BM_Crc32(benchmark::State& state) {
  const std::string body(state.range(0), 'c');
  for (auto _ : state) benchmark::DoNotOptimize(vantor2::Crc32(body.data(), body.size()));
  state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_Crc32)->Arg(4096);

}  // namespace
