// Building and reading a packet shaped like a gateway message: a length-prefixed routing head
// and a length-prefixed protobuf message.

#include <benchmark/benchmark.h>

#include <string>

#include "vantor2/stream.h"

namespace {

// Sizes of a typical serialised routing head and room message.
const std::string kHead(24, 'h');
const std::string kMessage(180, 'm');

void WriteGatewayMessage(vantor2::Stream& packet) {
  packet.WriteBinary(kHead);
  packet.WriteBinary(kMessage);
  packet.End();
}

void BM_BuildGatewayPacket(benchmark::State& state) {
  for (auto _ : state) {
    vantor2::Stream packet(1101);
    WriteGatewayMessage(packet);
    benchmark::DoNotOptimize(packet.GetNativeStream().buffer_);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ReuseGatewayPacket(benchmark::State& state) {
  vantor2::Stream packet;
  for (auto _ : state) {
    packet.Reset(1101);
    WriteGatewayMessage(packet);
    benchmark::DoNotOptimize(packet.GetNativeStream().buffer_);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ReadGatewayPacket(benchmark::State& state) {
  vantor2::Stream built(1101);
  WriteGatewayMessage(built);
  std::string head;
  std::string message;
  for (auto _ : state) {
    vantor2::Stream packet(built.GetNativeStreamPtr());
    packet.ReadBinary(head);
    packet.ReadBinary(message);
    benchmark::DoNotOptimize(message.data());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_BuildGatewayPacket);
BENCHMARK(BM_ReuseGatewayPacket);
BENCHMARK(BM_ReadGatewayPacket);

}  // namespace
