/*
 * Keeps one process-wide set of maker functions and creates plug-ins through it. Register replaces
 * the whole set at once, so it has to run before the first Make call that should return something.
 */
#include "src/PluginFactories.h"

#include <utility>

namespace {

struct Makers {
  PluginFactories::ActivitiesMaker activities;
  PluginFactories::BankruptcyMaker bankruptcy;
  PluginFactories::PlayingTimeMaker playing_time;
};

// Built on first use, so registering works even during static initialisation.
Makers& Registered() {
  static Makers makers;
  return makers;
}

}  // namespace

void PluginFactories::Register(ActivitiesMaker activities, BankruptcyMaker bankruptcy,
                               PlayingTimeMaker playing_time) {
  Registered() = Makers{std::move(activities), std::move(bankruptcy), std::move(playing_time)};
}

std::unique_ptr<ActivitiesInterface> PluginFactories::MakeActivities(boost::asio::io_service& ios) {
  // An empty std::function tests false, which yields null instead of a bad_function_call
  // exception.
  const auto& make = Registered().activities;
  return make ? make(ios) : nullptr;
}

std::unique_ptr<RoomListener> PluginFactories::MakeBankruptcyAdapter() {
  const auto& make = Registered().bankruptcy;
  return make ? make() : nullptr;
}

std::unique_ptr<RoomListener> PluginFactories::MakePlayingTimeTracer(
    vantor2::TcpHanlderWrapper* link) {
  const auto& make = Registered().playing_time;
  return make ? make(link) : nullptr;
}
