// Sound sources timed on the engine's clock: clip ends, looping, one-shots over a loop, switching
// a source off, sounds placed at a point that outlive their object, and broken sound files.

#include <gtest/gtest.h>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "tests/presentation/PresentationFixtures.h"

using namespace vr;
using namespace vr::test;

namespace {

class AudioTest : public ::testing::Test {
protected:
    AudioTest() {
        t.WriteAsset("sounds/half.wav", WavBytes(0.5f));
        t.WriteAsset("sounds/short.wav", WavBytes(0.3f));
    }
    bool Load(const std::string& sourceFields) {
        return t.LoadScene(R"({"objects": [{"name": "Speaker", "components": [{"type": "AudioSource", "fields": )" +
                           sourceFields + "}]}]}");
    }
    AudioSource* source() { return t.Get<AudioSource>("Speaker"); }
    TestEngine t;
};

TEST_F(AudioTest, ClipPlaysForItsLengthOnTheGameClock) {
    ASSERT_TRUE(Load(R"({"clip": "sounds/half.wav"})"));  // plays on awake, at time 0
    ASSERT_NEAR(source()->clip->length(), 0.5f, 1e-4f);
    t.RunSeconds(0.4, 0.05f);
    EXPECT_TRUE(source()->isPlaying()) << "at 0.4 s";
    EXPECT_NEAR(source()->time(), 0.4f, 1e-3f);
    t.RunSeconds(0.2, 0.05f);
    EXPECT_FALSE(source()->isPlaying()) << "at 0.6 s";
    // Play() starts it again from the beginning.
    source()->Play();
    t.RunSeconds(0.45, 0.05f);
    EXPECT_TRUE(source()->isPlaying());
}

TEST_F(AudioTest, OneShotPlaysOverALoopAndLeavesItRunning) {
    ASSERT_TRUE(Load(R"({"clip": "sounds/half.wav", "loop": true})"));
    t.RunSeconds(0.2, 0.05f);
    std::string error;
    auto shortClip = t->assets().Load<AudioClip>("sounds/short.wav", error);
    ASSERT_TRUE(shortClip) << error;
    source()->PlayOneShot(shortClip, 0.5f);
    t.RunSeconds(0.25, 0.05f);
    EXPECT_TRUE(source()->clipPlaying());
    EXPECT_EQ(source()->oneShots().size(), 1u);
    t.RunSeconds(0.8, 0.05f);  // 1.25 s: the one-shot ended at 0.5 s, the loop goes on
    EXPECT_TRUE(source()->oneShots().empty());
    EXPECT_TRUE(source()->isPlaying());
    // Looping switched off lets the current round finish (the rounds end at 1.0, 1.5, ...).
    source()->loop = false;
    t.RunSeconds(0.2, 0.05f);  // 1.45 s
    EXPECT_TRUE(source()->isPlaying());
    t.RunSeconds(0.1, 0.05f);  // 1.55 s
    EXPECT_FALSE(source()->isPlaying());
}

TEST_F(AudioTest, SwitchingOffStopsAndSwitchingOnPlaysAgain) {
    ASSERT_TRUE(Load(R"({"clip": "sounds/half.wav", "loop": true})"));
    t.Run(3);
    source()->SetEnabled(false);
    EXPECT_FALSE(source()->isPlaying());
    source()->Play();  // a switched-off source stays silent
    source()->PlayOneShot(source()->clip);
    EXPECT_FALSE(source()->isPlaying());
    source()->SetEnabled(true);  // playOnAwake
    EXPECT_TRUE(source()->isPlaying());
    source()->Stop();
    EXPECT_FALSE(source()->isPlaying());
}

TEST_F(AudioTest, SoundAtAPointOutlivesItsObject) {
    ASSERT_TRUE(Load(R"({"clip": "sounds/half.wav", "playOnAwake": false})"));
    AudioSource::PlayClipAtPoint(t.scene(), source()->clip, Vec3(3, 0, 0), 0.7f);
    t.scene().Destroy(&source()->gameObject());
    t.Run(6, 0.05f);  // 0.3 s
    auto* system = AudioSystem::Of(t.scene());
    ASSERT_EQ(system->pointSounds.size(), 1u);
    EXPECT_EQ(system->pointSounds[0].position, Vec3(3, 0, 0));
    t.Run(5, 0.05f);  // 0.55 s
    EXPECT_TRUE(system->pointSounds.empty());
}

TEST_F(AudioTest, BrokenSoundFileIsReportedAndTheSceneIsNotLoaded) {
    t.WriteAsset("sounds/broken.wav", "RIFF....not a wave file");
    EXPECT_FALSE(Load(R"({"clip": "sounds/broken.wav"})"));
    EXPECT_TRUE(t.log().Contains("sounds/broken.wav")) << "the log names the file";
    EXPECT_FALSE(Load(R"({"clip": "sounds/missing.wav"})"));
    EXPECT_TRUE(t.log().Contains("missing.wav"));
}

}  // namespace
