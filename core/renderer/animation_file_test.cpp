/*
 * Writes small animation files to disk, reads them through ReadXmlAnimation or ReadAnmAnimation
 * into a TAnimationRecord and compares what the record then holds. The XML tests pass literal
 * text, the binary ones bytes built with TAnmWriter. The record lasts for one test, so a second
 * read in the same test goes into a filled record unless the test assigns a fresh one. The
 * old-script setting outlives a read, hence the fixture forgets it before and after each test.
 */
#include "core/renderer/animation_file.h"

#include "core/platform/file_test_support.h"
#include "core/platform/settings.h"
#include "core/renderer/animation_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QL50 {
namespace {

class AnimationFiles : public testing::FileLayerTest
{
protected:
    void SetUp() override
    {
        testing::FileLayerTest::SetUp();
        ForgetOldAnimationScriptSetting();
        // The log messages quote this name and not the path that was read, so the error test
        // expects "fx/test.xml" though its content sits in a.xml. Assigning a fresh record loses
        // it.
        record.name = "fx/test.xml";
    }
    void TearDown() override
    {
        // A value cached by this test would otherwise decide whether the next one in the same
        // process reads scripts.
        ForgetOldAnimationScriptSetting();
        testing::FileLayerTest::TearDown();
    }

    // Writes the file and gives its engine path.
    str File(const std::string& name, const std::string& content)
    {
        Write(name, content);
        return str(("::" + Game(name)).c_str());
    }

    bool ReadXml(const std::string& content) { return ReadXmlAnimation(File("a.xml", content), record, {}); }
    bool ReadAnm(const std::string& content) { return ReadAnmAnimation(File("a.anm", content), record, {}); }

    const T2dKeyFrame& Key(const char* timeline, size_t index)
    {
        return record.timelines.at(timeline)->GetKeyFrameList().Item(index);
    }

    TAnimationRecord record;
};

TEST_F(AnimationFiles, XmlFramesInheritRegistrationAndTransform)
{
    ASSERT_TRUE(ReadXml(R"X(<seq name="walk" source="walk.psd">
  <img name="walk.png" mask="walk_mask.png" regx="3" regy="4" w="128" h="64"/>
  <framelist>
    <frame x="0" y="0" w="10" h="20" name="a"/>
    <frame x="10" y="0" w="30" h="5" regx="7" regy="8" xform="2 0 0 2" alpha="0.5">
      <anchor name="hand" x="1" y="2"/><anchor name="foot" x="3" y="4"/>
    </frame>
    <frame x="40" y="0" w="12" h="12" alpha=""/>
    <frame x="52" y="0" w="1" h="1" regx="-1" xform="1 2 3 4 5 6 7"/>
  </framelist>
</seq>)X"));
    EXPECT_EQ(record.sequenceName, str("walk"));
    EXPECT_EQ(record.source, str("walk.psd"));
    EXPECT_EQ(record.imageName, str("walk.png"));
    EXPECT_EQ(record.maskName, str("walk_mask.png"));
    // The sheet's 3 and 4 do not pass to the frames: the first frame, which gives no registration,
    // is expected at 0, 0 below.
    EXPECT_EQ(record.sheetRegistrationX, 3);
    EXPECT_EQ(record.sheetRegistrationY, 4);
    EXPECT_EQ(record.sheetWidth, 128);
    EXPECT_EQ(record.sheetHeight, 64);
    ASSERT_EQ(record.GetFrameCount(), 4);
    // Width and height are maximised separately: 30 is the second frame's width, 20 the first
    // one's height.
    EXPECT_EQ(record.largestFrameWidth, 30);
    EXPECT_EQ(record.largestFrameHeight, 20);

    struct Expected
    {
        int x, w, h, regX, regY;
        float a, b, c, d, tx, ty, alpha;
        size_t anchors;
    };
    const float none = TAnimationFrame::kNoTransform;
    // Alpha is not inherited: the third frame's empty attribute gives 1 after the second one's
    // 0.5, and so does the fourth frame's missing one.
    const Expected expected[] = {
        {0, 10, 20, 0, 0, none, 0, 0, 0, 0, 0, 1.0f, 0},
        {10, 30, 5, 7, 8, 2, 0, 0, 2, 0, 0, 0.5f, 2},
        // Registration and transform come from the frame before.
        {40, 12, 12, 7, 8, 2, 0, 0, 2, 0, 0, 1.0f, 0},
        // "regx" alone reads "regy" as 0; a seventh number is ignored.
        {52, 1, 1, -1, 0, 1, 2, 3, 4, 5, 6, 1.0f, 0},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TAnimationFrame& f = record.frames[i];
        const Expected& e = expected[i];
        EXPECT_EQ(f.x, e.x);
        EXPECT_EQ(f.width, e.w);
        EXPECT_EQ(f.height, e.h);
        EXPECT_EQ(f.registrationX, e.regX);
        EXPECT_EQ(f.registrationY, e.regY);
        const float transform[6] = {e.a, e.b, e.c, e.d, e.tx, e.ty};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(f.transform[k], transform[k]) << k;
        EXPECT_FLOAT_EQ(f.alpha, e.alpha);
        EXPECT_EQ(f.anchors.size(), e.anchors);
    }
    EXPECT_FALSE(record.frames[0].HasTransform());
    EXPECT_TRUE(record.frames[1].HasTransform());
    EXPECT_EQ(record.frames[1].anchors[1].name, str("foot"));
    EXPECT_EQ(record.frames[1].anchors[1].y, 4);
    EXPECT_EQ(record.frames[0].name, str("a"));
}

TEST_F(AnimationFiles, XmlImageWithoutRegistrationOrSizeKeepsThem)
{
    // Values the file does not contain, so a field that still holds one was left alone by the
    // read.
    record.sheetRegistrationX = 9;
    record.sheetRegistrationY = 9;
    record.sheetWidth = 77;
    record.sheetHeight = 66;
    ASSERT_TRUE(ReadXml(
        R"X(<s><img name="i.png" regy="5" h="12"/><framelist><frame w="1" h="1"/></framelist></s>)X"));
    // A lone "regy" is dropped, unlike a frame's lone "regx", which sets both. The sizes are taken
    // one by one, so only the height changes, from 66 to 12.
    EXPECT_EQ(record.sheetRegistrationX, 9);
    EXPECT_EQ(record.sheetRegistrationY, 9);
    EXPECT_EQ(record.sheetWidth, 77);
    EXPECT_EQ(record.sheetHeight, 12);
    EXPECT_TRUE(record.maskName.IsEmpty());
}

TEST_F(AnimationFiles, XmlKeyFrameAttributesTakeTheirPrecedence)
{
    // This read is about the timelines, the next one about the keys, since here the two-key "idle"
    // displaces the eight-key one.
    ASSERT_TRUE(
        ReadXml(R"X(<s><img name="i.png"/><framelist><frame w="1" h="1"/><frame w="1" h="1"/></framelist>
  <timeline name="idle" frametime="40">
    <keyframe frame="1"/>
    <keyframe frame="2" time="100" name="second"/>
    <keyframe time="pause"/>
    <keyframe frame="2" jumpto="second" lua="ignored()"/>
    <keyframe frame="2" switchtotimeline="run"/>
    <keyframe frame="2" lua="go()" comment="ignored"/>
    <keyframe comment="just a note" time="Pause"/>
    <keyframe frame="" jumpto="" time=""/>
  </timeline>
  <timeline frametime="10"><keyframe frame="1"/></timeline>
  <timeline name="idle" frametime="40"><keyframe frame="2"/><keyframe frame="1"/></timeline>
  <timeline name="first"><keyframe frame="1"/></timeline>
</s>)X"));
    // A later timeline of the same name replaces the earlier one.
    ASSERT_EQ(record.timelines.size(), 3u);
    EXPECT_EQ(record.timelines.at("idle")->GetKeyFrameList().Size(), 2u);
    // A timeline without a name is filed under "main"; one without "frametime" gets 0, not the 50
    // of a generated timeline.
    EXPECT_EQ(record.timelines.at("main")->GetDefaultFrameTime(), 10);
    EXPECT_EQ(record.timelines.at("first")->GetDefaultFrameTime(), 0);
    EXPECT_EQ(record.timelines.at("first")->GetAnimationName(), str("first"));

    ASSERT_TRUE(
        ReadXml(R"X(<s><img name="i.png"/><framelist><frame w="1" h="1"/><frame w="1" h="1"/></framelist>
  <timeline name="idle" frametime="40">
    <keyframe frame="1"/>
    <keyframe frame="2" time="100" name="second"/>
    <keyframe time="pause"/>
    <keyframe frame="2" jumpto="second" lua="ignored()"/>
    <keyframe frame="2" switchtotimeline="run"/>
    <keyframe frame="2" lua="go()" comment="ignored"/>
    <keyframe comment="just a note" time="Pause"/>
    <keyframe frame="" jumpto="" time=""/>
  </timeline>
</s>)X"));
    // The timelines of an earlier read are gone.
    ASSERT_EQ(record.timelines.size(), 1u);
    struct Expected
    {
        int time, frame, kind;
        const char* name;
        const char* value;
    };
    // Frames count from 1 in the file and from 0 in the key, so the second key's "2" becomes 1. A
    // missing or empty time is stored as -2, "pause" as -1. Where attributes compete, the jump
    // beats the script, the script beats the comment, and the comment beats the pause and leaves
    // time 0. Jump and switch keys keep frame 0 whatever their attribute says.
    const Expected expected[] = {
        {-2, 0, 0, "", ""},           {100, 1, 0, "second", ""}, {-1, 0, 4, "", ""},
        {-2, 0, 1, "", "1;second"},   {-2, 0, 2, "", "run"},     {-2, 1, 3, "", "go()"},
        {0, 0, 5, "", "just a note"}, {-2, 0, 4, "", ""},
    };
    // A time of -2 on a frame key means the timeline's default: the duration checked at the end
    // counts 40 ms for the first key, while the jump, switch and script keys, also at -2, add
    // nothing.
    ASSERT_EQ(record.timelines.at("idle")->GetKeyFrameList().Size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const T2dKeyFrame& key = Key("idle", i);
        EXPECT_EQ(key.time, expected[i].time);
        EXPECT_EQ(key.frame, expected[i].frame);
        EXPECT_EQ(key.kind, expected[i].kind);
        EXPECT_EQ(key.name, str(expected[i].name));
        EXPECT_EQ(key.value, str(expected[i].value));
    }
    // 40 + 100 + pause + 40 for the kind-4 key at the end.
    EXPECT_NEAR(record.timelines.at("idle")->GetDuration(), 0.18f, 1e-6f);
}

TEST_F(AnimationFiles, XmlWithoutTimelinesGetsMainShowingEveryFrame)
{
    ASSERT_TRUE(ReadXml(
        R"X(<s><img name="i.png"/><framelist><frame w="1" h="1"/><frame w="1" h="1"/><frame w="1" h="1"/></framelist></s>)X"));
    ASSERT_EQ(record.timelines.size(), 1u);
    const auto& main = record.timelines.at("main");
    // The keys below hold -2 and so take their time from here: three frames last 3 × 50 ms = 0.15
    // s.
    EXPECT_EQ(main->GetDefaultFrameTime(), 50);
    ASSERT_EQ(main->GetKeyFrameList().Size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Key("main", i).frame, int(i));
        EXPECT_EQ(Key("main", i).kind, 0);
        EXPECT_EQ(Key("main", i).time, -2);
    }
    EXPECT_NEAR(main->GetDuration(), 0.15f, 1e-6f);
}

TEST_F(AnimationFiles, XmlErrorsAreLoggedAndFailTheRead)
{
    struct Case
    {
        const char* content;
        const char* message;
    };
    // Only the first missing part is reported: the third case lacks both img and frames, and the
    // message names the img. A tag cut short reads like an empty file.
    const Case cases[] = {
        {"", "Animation fx/test.xml does not contain a sequence node"},
        {"<s><img", "Animation fx/test.xml does not contain a sequence node"},
        {"<s><framelist/></s>", "Animation fx/test.xml does not contain an img node"},
        {"<s><img name='a'/></s>", "Animation fx/test.xml does not contain a framelist node"},
        {"<s><img name='a'/><framelist><other/></framelist></s>",
         "Animation fx/test.xml does not contain any frames!"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that a message from the case before cannot satisfy this
        // one.
        TLogCapture log;
        EXPECT_FALSE(ReadXml(c.content)) << c.content;
        EXPECT_TRUE(log.Contains(c.message)) << c.content;
    }
    TLogCapture log;
    // Nothing wrote this file; it is reported just as an empty one is.
    EXPECT_FALSE(ReadXmlAnimation(str(("::" + Game("missing.xml")).c_str()), record, {}));
    EXPECT_TRUE(log.Contains("does not contain a sequence node"));
}

TEST_F(AnimationFiles, XmlScriptIsReadOnlyForTheOldScriptSetting)
{
    const std::string content = R"X(<s><img name="i.png"/><framelist><frame w="1" h="1"/></framelist>
  <script luascript="">print('body')</script></s>)X";
    // This read finds the setting off and caches that, so turning it on below changes nothing
    // until it is forgotten.
    ASSERT_TRUE(ReadXml(content));
    EXPECT_TRUE(record.script.IsEmpty());

    SetSetting("animreadoldscript", "1");
    // The setting is kept once read.
    ASSERT_TRUE(ReadXml(content));
    EXPECT_TRUE(record.script.IsEmpty());

    ForgetOldAnimationScriptSetting();
    ASSERT_TRUE(ReadXml(content));
    // The empty attribute gives way to the element's text; a filled one wins over the text, as the
    // next read shows.
    EXPECT_EQ(record.script, str("print('body')"));
    ASSERT_TRUE(ReadXml(R"X(<s><img name="i.png"/><framelist><frame w="1" h="1"/></framelist>
  <script luascript="attr()">body</script></s>)X"));
    EXPECT_EQ(record.script, str("attr()"));
}

TEST_F(AnimationFiles, AnmVersionsDifferInExtraFloatsAndAlpha)
{
    // Version 1 has four more floats in the sheet section and no alpha in the frames. A reader
    // that mixed up the layouts would lose its place, and the names and sizes after that point
    // would come out wrong.
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        TAnmWriter anm(version);
        anm.Sheet(1, 2, 64, 32, "sheet.png", "mask.png");
        anm.Frames(2);
        anm.Frame(5, 6, 0, 0, 16, 8, 0.25f, {1, 0, 0, 1, 3, 4}, "one", {{1, 2, "tip"}});
        anm.Frame(0, 0, 16, 0, 20, 30, 0.75f, {TAnimationFrame::kNoTransform, 0, 0, 0, 0, 0}, "two", {});
        // Without a fresh record the second pass could succeed on values left by the first.
        record = TAnimationRecord();
        ASSERT_TRUE(ReadAnm(anm.bytes));
        EXPECT_EQ(record.sequenceName, str("seq"));
        EXPECT_EQ(record.source, str("src"));
        EXPECT_EQ(record.sheetRegistrationX, 1);
        EXPECT_EQ(record.sheetRegistrationY, 2);
        EXPECT_EQ(record.sheetWidth, 64);
        EXPECT_EQ(record.sheetHeight, 32);
        EXPECT_EQ(record.imageName, str("sheet.png"));
        EXPECT_EQ(record.maskName, str("mask.png"));
        ASSERT_EQ(record.GetFrameCount(), 2);
        const TAnimationFrame& one = record.frames[0];
        EXPECT_EQ(one.registrationX, 5);
        EXPECT_EQ(one.registrationY, 6);
        EXPECT_EQ(one.width, 16);
        EXPECT_EQ(one.height, 8);
        EXPECT_FLOAT_EQ(one.alpha, version == 1 ? 1.0f : 0.25f);
        EXPECT_EQ(one.transform[4], 3.0f);
        EXPECT_EQ(one.name, str("one"));
        ASSERT_EQ(one.anchors.size(), 1u);
        EXPECT_EQ(one.anchors[0].name, str("tip"));
        EXPECT_EQ(one.anchors[0].y, 2);
        EXPECT_FALSE(record.frames[1].HasTransform());
        EXPECT_EQ(record.frames[1].x, 16);
        EXPECT_EQ(record.largestFrameWidth, 20);
        EXPECT_EQ(record.largestFrameHeight, 30);
        // No script section: the default timeline.
        ASSERT_EQ(record.timelines.count("main"), 1u);
        EXPECT_EQ(record.timelines.at("main")->GetKeyFrameList().Size(), 2u);
    }
}

// The script takes the place of the default timeline, and it is read although the test never turns
// on the setting that an XML script needs.
TEST_F(AnimationFiles, AnmScriptSectionMeansNoTimelines)
{
    TAnmWriter anm(2);
    anm.Sheet(0, 0, 8, 8, "s.png", "");
    anm.Frames(1);
    anm.Frame(0, 0, 0, 0, 8, 8, 1.0f, {1, 0, 0, 1, 0, 0}, "", {});
    anm.Script("play()");
    ASSERT_TRUE(ReadAnm(anm.bytes));
    EXPECT_EQ(record.script, str("play()"));
    EXPECT_TRUE(record.timelines.empty());
}

TEST_F(AnimationFiles, AnmWithWrongMagicFailsSilently)
{
    // Each round spoils the magic of one section. Even the last, met after a good sheet section,
    // must leave no frames.
    for (const char* wrong : {"ANIM", "IMGN", "FRMS"}) {
        SCOPED_TRACE(wrong);
        TAnmWriter anm(2);
        anm.BreakMagic = wrong;
        // Has to follow the assignment to BreakMagic, which is looked at while the bytes are
        // written.
        anm.Rebuild();
        TLogCapture log;
        record = TAnimationRecord();
        EXPECT_FALSE(ReadAnm(anm.bytes));
        EXPECT_EQ(log.Text(), "");
        EXPECT_TRUE(record.frames.empty());
    }
    EXPECT_FALSE(ReadAnmAnimation(str(("::" + Game("none.anm")).c_str()), record, {}));
}

TEST_F(AnimationFiles, AnmWithoutFramesSucceeds)
{
    // A negative count is treated as none: the read still succeeds and makes a "main" without
    // keys.
    for (int count : {0, -3}) {
        TAnmWriter anm(2);
        anm.Sheet(0, 0, 8, 8, "s.png", "");
        anm.Frames(count);
        record = TAnimationRecord();
        ASSERT_TRUE(ReadAnm(anm.bytes));
        EXPECT_EQ(record.GetFrameCount(), 0);
        EXPECT_EQ(record.timelines.at("main")->GetKeyFrameList().Size(), 0u);
    }
}

TEST_F(AnimationFiles, AnmTruncatedReadsZerosAndHugeCountsAreBounded)
{
    TAnmWriter anm(2);
    anm.Sheet(0, 0, 8, 8, "s.png", "");
    anm.Frames(2);
    anm.Frame(1, 2, 3, 4, 5, 6, 0.5f, {1, 0, 0, 1, 0, 0}, "cut", {});
    // Cut inside the first frame's name: the rest of the file reads as zeros.
    const std::string truncated = anm.bytes.substr(0, anm.bytes.size() - 5);
    // The bytes end with the letters of "cut" and a four-byte anchor count. Dropping five removes
    // the count and the "t", so the name comes out as "cu" and the count as 0.
    ASSERT_TRUE(ReadAnm(truncated));
    ASSERT_GE(record.GetFrameCount(), 1);
    EXPECT_EQ(record.frames[0].width, 5);
    EXPECT_EQ(record.frames[0].name, str("cu"));
    EXPECT_TRUE(record.frames[0].anchors.empty());

    // Counts and lengths far beyond the file size allocate nothing of the
    // kind: the frame count shrinks to what the bytes can hold.
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    TAnmWriter hugeFrames(2);
    hugeFrames.Sheet(0, 0, 8, 8, "s.png", "");
    hugeFrames.Frames(0x7FFFFFFF);
    // Put together by hand because String stores the true length: here the sequence name claims
    // 0x7FFFFFF0 bytes and three follow.
    TAnmWriter hugeName(2);
    hugeName.Magic("ANIM");
    hugeName.Int(0);
    hugeName.Int(2);
    hugeName.Int(0x7FFFFFF0);
    hugeName.bytes += "abc";
    TAnmWriter hugeAnchors(2);
    hugeAnchors.Sheet(0, 0, 8, 8, "s.png", "");
    hugeAnchors.Frames(1);
    hugeAnchors.Frame(0, 0, 0, 0, 1, 1, 1.0f, {1, 0, 0, 1, 0, 0}, "", {});
    // A frame without anchors ends with its anchor count, so the last four bytes can be swapped
    // for a huge one.
    hugeAnchors.bytes.resize(hugeAnchors.bytes.size() - 4);
    hugeAnchors.Int(0x7FFFFFFF);
    const Case cases[] = {
        {"frames", hugeFrames.bytes}, {"name", hugeName.bytes}, {"anchors", hugeAnchors.bytes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record = TAnimationRecord();
        // The result is ignored, since these files need not all succeed or fail alike; only the
        // sizes left in the record matter.
        ReadAnm(c.bytes);
        EXPECT_LE(record.frames.size(), 2u);
        for (const TAnimationFrame& frame : record.frames)
            EXPECT_LE(frame.anchors.size(), 1u);
    }
    // The name is what the file holds; the missing sheet magic then fails.
    record = TAnimationRecord();
    EXPECT_FALSE(ReadAnm(hugeName.bytes));
    EXPECT_EQ(record.sequenceName, str("abc"));
}

} // namespace
} // namespace QL50
