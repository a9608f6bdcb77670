#pragma once

#include "core/platform/str.h"
#include "core/renderer/key_framed_animation.h"

#include <map>
#include <memory>
#include <vector>

class TiXmlElement;

namespace QL50 {

class TTexture;

// A named point of a frame, in frame pixels.
struct TAnimationAnchor
{
    str name;
    int x = 0;
    int y = 0;
};

// One frame of a sprite-sheet animation: a rectangle of the sheet with its
// pivot (the registration point), an optional 2D transform and an alpha.
struct TAnimationFrame
{
    // The transform's a that stands for "no transform".
    static constexpr float kNoTransform = -10000000.0f;

    str name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int registrationX = 0;
    int registrationY = 0;
    std::vector<TAnimationAnchor> anchors;
    // a, b, c, d, tx, ty of a row-vector affine transform.
    float transform[6] = {kNoTransform, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float alpha = 1.0f;

    bool HasTransform() const { return transform[0] != kNoTransform; }
};

// Everything an animated texture knows: what its file describes and what
// was made from it.
struct TAnimationRecord
{
    // The asset name as created, options included.
    str name;
    str sequenceName;
    str source;
    // The sheet image and its alpha mask (empty when none), relative to the
    // directory.
    str imageName;
    str maskName;
    // The animation file's folder, up to and including its last separator.
    str directory;
    str script;
    int sheetRegistrationX = 0;
    int sheetRegistrationY = 0;
    int sheetWidth = 0;
    int sheetHeight = 0;
    int largestFrameWidth = 0;
    int largestFrameHeight = 0;
    std::vector<TAnimationFrame> frames;
    // The frame that is drawn; -1 draws nothing.
    int currentFrame = 0;
    // One texture per frame, in frame order; an entry may be empty.
    std::vector<std::shared_ptr<TTexture>> frameTextures;
    std::shared_ptr<TTexture> sheet;
    bool sheetHasAlpha = false;
    bool noRotate = false;
    std::map<str, std::shared_ptr<TKeyFramedAnimation>> timelines;

    int GetFrameCount() const { return static_cast<int>(frames.size()); }
};

// Whether the older animation forms are read: the binary ".anm" files and
// the script part of XML files. The setting "animreadoldscript" is read at
// the first use and kept for the run.
bool ReadsOldAnimationScript();
// Forgets the kept answer, so the setting is read again (for tests).
void ForgetOldAnimationScriptSetting();

// Reads an XML animation file into the record; timelines get owner as
// their owner. False, logged, when the document lacks its sequence, image,
// frame list or frames.
bool ReadXmlAnimation(const str& file, TAnimationRecord& record, const std::weak_ptr<TAsset>& owner);
// Reads a binary ".anm" file. Past its end the file reads as zeros; counts
// and lengths are bounded by the bytes it has. False, silently, when it
// cannot be opened or a section magic is wrong.
bool ReadAnmAnimation(const str& file, TAnimationRecord& record, const std::weak_ptr<TAsset>& owner);

// One timeline element of an XML animation.
std::shared_ptr<TKeyFramedAnimation> ReadTimeline(const TiXmlElement* timeline);
// The timeline "main" that shows every frame once, in order, for 50 ms each.
void MakeDefaultTimeline(TAnimationRecord& record, const std::weak_ptr<TAsset>& owner);

} // namespace QL50
