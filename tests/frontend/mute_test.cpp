// M turns the sound off and on, between games and during one (paused or
// not), and says so for a second.
#include <gtest/gtest.h>

#include <string>

#include "frontend/attract.h"
#include "frontend/mute.h"
#include "tests/support/fixture.h"

namespace gulpo {
namespace {

struct MuteCase {
  const char* name;
  bool playing;
  bool paused;
};

class Mute : public ::testing::TestWithParam<MuteCase> {};

TEST_P(Mute, TogglesTheSoundAndShowsANoticeForASecond) {
  testing::Rig rig;
  if (GetParam().playing) rig.StartPlaying();
  if (GetParam().paused) rig.program->Key(kKeyP);
  const Window& w = rig.g().frm;

  rig.program->Key(kKeyM);
  EXPECT_TRUE(rig.program->Muted());
  EXPECT_TRUE(w.lblNotice.visible);
  EXPECT_EQ(w.lblNotice.caption, kSoundOffNotice);
  rig.program->Wait(999);
  EXPECT_TRUE(w.lblNotice.visible) << "gone before its second";
  rig.program->Wait(1);
  EXPECT_FALSE(w.lblNotice.visible);

  rig.program->Key(kKeyM);
  EXPECT_FALSE(rig.program->Muted());
  EXPECT_EQ(w.lblNotice.caption, kSoundOnNotice);
  rig.program->Wait(1000);
  EXPECT_FALSE(w.lblNotice.visible);
  EXPECT_EQ(rig.program->session().Paused(), GetParam().paused) << "M touched the pause";
}

INSTANTIATE_TEST_SUITE_P(Table, Mute,
                         ::testing::Values(MuteCase{"BetweenGames", false, false},
                                           MuteCase{"InPlay", true, false},
                                           MuteCase{"WhilePaused", true, true}),
                         [](const auto& named) { return std::string(named.param.name); });

TEST(MuteNotice, ASecondPressGetsAWholeSecondOfItsOwn) {
  testing::Rig rig;
  rig.program->Key(kKeyM);
  rig.program->Wait(800);
  rig.program->Key(kKeyM);
  rig.program->Wait(800);
  EXPECT_TRUE(rig.g().frm.lblNotice.visible);
  EXPECT_EQ(rig.g().frm.lblNotice.caption, kSoundOnNotice);
  rig.program->Wait(200);
  EXPECT_FALSE(rig.g().frm.lblNotice.visible);
}

TEST(MuteNotice, TheGameStillAsksForItsSounds) {
  // Muting is the host's business: the game's own record of what it played
  // (the simulator's trace) stays the same.
  testing::Rig rig;
  rig.program->Key(kKeyM);
  rig.program->TakeSounds();
  rig.program->Key(kKeyI);
  EXPECT_EQ(rig.program->TakeSounds(), std::vector<std::string>{"fruiteat"});
}

}  // namespace
}  // namespace gulpo
