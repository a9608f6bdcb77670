/*
 * Turns animation files into a TAnimationRecord. The XML reader walks a TinyXML document and the
 * binary reader walks the bytes in memory through TAnmReader, and both fill the same fields.
 * Frames come before timelines, because the default timeline is built from the frame count. The
 * record is filled in place as reading goes on, so after a false result it may hold part of the
 * new file. One kept setting, shared through an atomic, decides whether the script part of XML is
 * read.
 */
#include "core/renderer/animation_file.h"

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/platform/whole_file.h"
#include "core/platform/xml_file.h"

#include <tinyxml.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace QL50 {
namespace {

// -1 not read yet, else 0 or 1.
std::atomic<int> g_readOldScript{-1};

// Milliseconds per key.
constexpr int kDefaultTimelineFrameTime = 50;

// A missing attribute comes back from TinyXML as null and is turned into an empty text here, so
// callers cannot tell it from an empty one.
str TextAttribute(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value ? str(value) : str();
}

// An attribute that is present but empty counts as not given.
bool HasText(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value && *value;
}

// Missing or non-numeric text gives 0, and trailing text is ignored: "12px" reads as 12.
int IntAttribute(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value ? std::atoi(value) : 0;
}

// Up to six numbers separated by spaces; those not given keep their values.
void ReadTransform(const char* text, float transform[6])
{
    const char* cursor = text;
    for (int i = 0; i < 6; ++i) {
        char* end = nullptr;
        const float value = std::strtof(cursor, &end);
        // strtof leaves the end at the start when it finds no number. An empty text therefore
        // stops at once and keeps kNoTransform in the first place, while "2 0 0 3 5 7" fills the
        // six values.
        if (end == cursor)
            return;
        transform[i] = value;
        cursor = end;
    }
}

void UpdateLargestFrame(TAnimationRecord& record, const TAnimationFrame& frame)
{
    // Width and height grow separately, so the result may match no single frame: 8 by 8 and 10 by
    // 6 give 10 by 8.
    record.largestFrameWidth = std::max(record.largestFrameWidth, frame.width);
    record.largestFrameHeight = std::max(record.largestFrameHeight, frame.height);
}

void StoreTimeline(TAnimationRecord& record, const std::shared_ptr<TKeyFramedAnimation>& timeline,
                   const std::weak_ptr<TAsset>& owner)
{
    // The owner is held weakly; a strong reference would form a cycle when the owner also holds
    // the record with its timelines.
    timeline->SetOwner(owner);
    // A later timeline of the same name replaces the earlier one.
    record.timelines[timeline->GetAnimationName()] = timeline;
}

T2dKeyFrame ReadKeyFrame(const TiXmlElement* element)
{
    // An element that names no action stays a wait, which can still carry a name and a time.
    T2dKeyFrame key(T2dKeyFrame::kDefaultTime, 0, T2dKeyFrame::kWait);
    if (HasText(element, "frame")) {
        key.kind = T2dKeyFrame::kShowFrame;
        // Files count frames from 1 and the record from 0, so frame="1" becomes 0.
        key.frame = IntAttribute(element, "frame") - 1;
    }
    key.name = TextAttribute(element, "name");
    // The first of these attributes that has text decides the kind and overrides "frame". Jumps
    // and timeline switches also reset the frame number, while Lua and comment keys keep the one
    // read above.
    if (HasText(element, "jumpto")) {
        key.kind = T2dKeyFrame::kJump;
        key.value = TextAttribute(element, "jumpto");
        key.frame = 0;
    } else if (HasText(element, "switchtotimeline")) {
        key.kind = T2dKeyFrame::kSwitchTimeline;
        key.value = TextAttribute(element, "switchtotimeline");
        key.frame = 0;
    } else if (HasText(element, "lua")) {
        key.kind = T2dKeyFrame::kRunLua;
        key.value = TextAttribute(element, "lua");
    } else if (HasText(element, "comment")) {
        key.kind = T2dKeyFrame::kComment;
        key.value = TextAttribute(element, "comment");
    }
    // Without a time the key stays at "default", and the real length is settled later by
    // GetKeyFrameTime.
    const char* time = element->Attribute("time");
    if (!time || !*time)
        key.time = T2dKeyFrame::kDefaultTime;
    else if (std::strcmp(time, "pause") == 0)
        key.time = T2dKeyFrame::kPause;
    else
        key.time = std::atoi(time);
    return key;
}

// The previous frame is null for the first one. Inherited values pass along the list, since the
// previous frame may itself have taken them from the one before.
void ReadXmlFrame(const TiXmlElement* element, const TAnimationFrame* previous, TAnimationFrame& frame)
{
    frame.x = IntAttribute(element, "x");
    frame.y = IntAttribute(element, "y");
    frame.width = IntAttribute(element, "w");
    frame.height = IntAttribute(element, "h");
    frame.name = TextAttribute(element, "name");
    const char* alpha = element->Attribute("alpha");
    // Alpha is not inherited: a frame without one is opaque, whatever came before it.
    frame.alpha = alpha && *alpha ? static_cast<float>(std::atof(alpha)) : 1.0f;

    // The pair is taken as a whole: "regx" decides, and a "regx" without "regy" gives 0 for y.
    if (element->Attribute("regx")) {
        frame.registrationX = IntAttribute(element, "regx");
        frame.registrationY = IntAttribute(element, "regy");
    } else if (previous) {
        frame.registrationX = previous->registrationX;
        frame.registrationY = previous->registrationY;
    }

    // Being present is what counts, not having text. An empty "xform" ends the inheritance and
    // leaves the frame without a transform.
    if (const char* xform = element->Attribute("xform"))
        ReadTransform(xform, frame.transform);
    else if (previous)
        std::copy(previous->transform, previous->transform + 6, frame.transform);

    for (const TiXmlElement* anchor = element->FirstChildElement("anchor"); anchor;
         anchor = anchor->NextSiblingElement("anchor")) {
        TAnimationAnchor point;
        point.name = TextAttribute(anchor, "name");
        point.x = IntAttribute(anchor, "x");
        point.y = IntAttribute(anchor, "y");
        frame.anchors.push_back(point);
    }
}

// Little-endian fields of a file held in memory; past the end every field
// reads as zeros.
class TAnmReader
{
public:
    // Only a reference is kept, so the bytes must outlive the reader.
    explicit TAnmReader(const std::string& bytes) : m_bytes(bytes) {}

    // The position may lie past the end, where a plain unsigned subtraction would wrap to a huge
    // number.
    size_t Remaining() const { return m_position < m_bytes.size() ? m_bytes.size() - m_position : 0; }

    void ReadBytes(void* out, size_t count)
    {
        // With 4 bytes wanted and 1 left, one is copied, three are zeroed and the position still
        // moves by 4.
        const size_t available = std::min(count, Remaining());
        if (available > 0)
            std::memcpy(out, m_bytes.data() + m_position, available);
        std::memset(static_cast<char*>(out) + available, 0, count - available);
        m_position += count;
    }

    int32_t ReadInt()
    {
        uint8_t b[4];
        ReadBytes(b, 4);
        // Putting the bytes together by shifts gives the same value on any host byte order: 01 02
        // 00 00 is 513.
        return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                    uint32_t(b[3]) << 24);
    }

    float ReadFloat()
    {
        const uint32_t bits = static_cast<uint32_t>(ReadInt());
        float value;
        // Copying the bits keeps to the aliasing rules, which a pointer cast would break.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // A 32-bit length and that many bytes. The bytes the file does not have
    // would read as zeros, which end the text, so only those it has are
    // taken: a huge length never makes a huge string.
    str ReadString()
    {
        const int32_t length = ReadInt();
        if (length < 1)
            return str();
        const size_t taken = std::min(static_cast<size_t>(length), Remaining());
        str text(m_bytes.data() + m_position, static_cast<unsigned>(taken));
        // The position moves by the declared length, not by what was taken. After a length beyond
        // the end, later fields read as zeros.
        m_position += static_cast<size_t>(length);
        return text;
    }

    bool ReadMagic(const char* magic)
    {
        char bytes[4];
        // The four bytes are used up whether they match or not; past the end they are zeros and
        // match no section name.
        ReadBytes(bytes, 4);
        return std::memcmp(bytes, magic, 4) == 0;
    }

private:
    const std::string& m_bytes;
    size_t m_position = 0;
};

// A count read from the file, cut to the number of blocks of at least
// blockSize bytes that can begin within the bytes left: blocks past the end
// would read as zeros, and an absurd count must not size an allocation.
int BoundCount(int32_t count, size_t blockSize, size_t remaining, const str& name, const char* what)
{
    if (count < 1)
        return 0;
    // Rounded up, so a last block that is cut short still counts: 130 bytes left and blocks of 60
    // give (130 + 59) / 60 = 3, with blocks beginning at 0, 60 and 120.
    const size_t limit = (remaining + blockSize - 1) / blockSize;
    if (static_cast<size_t>(count) <= limit)
        return count;
    LogLine(Format("Animation %s: %s count %d is more than the file holds", name, what, count));
    return static_cast<int>(limit);
}

} // namespace

bool ReadsOldAnimationScript()
{
    int value = g_readOldScript.load(std::memory_order_acquire);
    // Two threads may both get here before a value is stored; each then reads the setting for
    // itself, so no lock is taken.
    if (value < 0) {
        value = GetSettingBool("animreadoldscript") ? 1 : 0;
        g_readOldScript.store(value, std::memory_order_release);
    }
    return value == 1;
}

void ForgetOldAnimationScriptSetting()
{
    g_readOldScript.store(-1, std::memory_order_release);
}

std::shared_ptr<TKeyFramedAnimation> ReadTimeline(const TiXmlElement* element)
{
    str name = TextAttribute(element, "name");
    if (name.IsEmpty())
        name = "main";
    // Without a "frametime" the default frame time is 0.
    auto timeline = std::make_shared<TKeyFramedAnimation>(name, IntAttribute(element, "frametime"));
    for (const TiXmlElement* key = element->FirstChildElement("keyframe"); key;
         key = key->NextSiblingElement("keyframe")) {
        timeline->GetKeyFrames()->PushBack(ReadKeyFrame(key));
    }
    // A jump may name a key further down, so names are resolved only after the last key is in.
    timeline->ResolveJumps();
    return timeline;
}

void MakeDefaultTimeline(TAnimationRecord& record, const std::weak_ptr<TAsset>& owner)
{
    auto timeline = std::make_shared<TKeyFramedAnimation>("main", kDefaultTimelineFrameTime);
    // The frames must already be in the record, or the timeline comes out empty.
    for (int i = 0; i < record.GetFrameCount(); ++i)
        timeline->GetKeyFrames()->PushBack(
            T2dKeyFrame(T2dKeyFrame::kDefaultTime, i, T2dKeyFrame::kShowFrame));
    timeline->ResolveJumps();
    StoreTimeline(record, timeline, owner);
}

bool ReadXmlAnimation(const str& file, TAnimationRecord& record, const std::weak_ptr<TAsset>& owner)
{
    // Cleared first, so reading into a used record leaves no timelines of the earlier file.
    record.timelines.clear();
    TiXmlDocument document;
    // A file that cannot be read and a document without a root end in the same null and the same
    // log line.
    const TiXmlElement* root =
        ReadXmlFile(file, document, TIXML_ENCODING_UTF8) ? document.RootElement() : nullptr;
    if (!root) {
        LogLine(Format("Animation %s does not contain a sequence node", record.name));
        return false;
    }
    record.sequenceName = TextAttribute(root, "name");
    record.source = TextAttribute(root, "source");

    const TiXmlElement* image = root->FirstChildElement("img");
    if (!image) {
        LogLine(Format("Animation %s does not contain an img node", record.name));
        return false;
    }
    // Sheet values the file does not give keep what the record held before.
    if (image->Attribute("regx")) {
        record.sheetRegistrationX = IntAttribute(image, "regx");
        record.sheetRegistrationY = IntAttribute(image, "regy");
    }
    if (image->Attribute("w"))
        record.sheetWidth = IntAttribute(image, "w");
    if (image->Attribute("h"))
        record.sheetHeight = IntAttribute(image, "h");
    record.imageName = TextAttribute(image, "name");
    record.maskName = TextAttribute(image, "mask");

    const TiXmlElement* frameList = root->FirstChildElement("framelist");
    if (!frameList) {
        LogLine(Format("Animation %s does not contain a framelist node", record.name));
        return false;
    }
    // Counting first lets the vector take its final size before reading, so the pointer to the
    // previous frame stays valid in the loop below.
    size_t count = 0;
    for (const TiXmlElement* frame = frameList->FirstChildElement("frame"); frame;
         frame = frame->NextSiblingElement("frame")) {
        ++count;
    }
    if (count == 0) {
        LogLine(Format("Animation %s does not contain any frames!", record.name));
        return false;
    }

    record.frames.clear();
    record.frames.resize(count);
    record.largestFrameWidth = 0;
    record.largestFrameHeight = 0;
    size_t index = 0;
    for (const TiXmlElement* frame = frameList->FirstChildElement("frame"); frame;
         frame = frame->NextSiblingElement("frame"), ++index) {
        TAnimationFrame& out = record.frames[index];
        ReadXmlFrame(frame, index > 0 ? &record.frames[index - 1] : nullptr, out);
        UpdateLargestFrame(record, out);
    }

    bool anyTimeline = false;
    for (const TiXmlElement* timeline = root->FirstChildElement("timeline"); timeline;
         timeline = timeline->NextSiblingElement("timeline")) {
        StoreTimeline(record, ReadTimeline(timeline), owner);
        anyTimeline = true;
    }
    // A file with only an "idle" timeline gets no "main".
    if (!anyTimeline)
        MakeDefaultTimeline(record, owner);

    if (ReadsOldAnimationScript()) {
        if (const TiXmlElement* script = root->FirstChildElement("script")) {
            // The attribute comes first, and the text of the element is used only when the
            // attribute is missing or empty.
            record.script = TextAttribute(script, "luascript");
            if (record.script.IsEmpty()) {
                const char* text = script->GetText();
                record.script = text ? str(text) : str();
            }
        }
    }
    return true;
}

bool ReadAnmAnimation(const str& file, TAnimationRecord& record, const std::weak_ptr<TAsset>& owner)
{
    std::string bytes;
    if (!ReadWholeFile(file, bytes))
        return false;
    TAnmReader in(bytes);
    if (!in.ReadMagic("ANIM"))
        return false;
    // The value is not used, but reading it moves the position on to the version.
    in.ReadInt();
    const int32_t version = in.ReadInt();
    record.sequenceName = in.ReadString();
    record.source = in.ReadString();

    if (!in.ReadMagic("IMGN"))
        return false;
    record.sheetRegistrationX = in.ReadInt();
    record.sheetRegistrationY = in.ReadInt();
    record.sheetWidth = in.ReadInt();
    record.sheetHeight = in.ReadInt();
    // Version 1 has four more floats here; they must be read past, or the image name would start
    // at the wrong place.
    if (version == 1) {
        for (int i = 0; i < 4; ++i)
            in.ReadFloat();
    }
    record.imageName = in.ReadString();
    record.maskName = in.ReadString();

    if (!in.ReadMagic("FRMS"))
        return false;
    const int32_t declared = in.ReadInt();
    // Six integers, the alpha of later versions, six floats, a name length
    // and an anchor count.
    const size_t frameBlock = 24 + (version > 1 ? 4 : 0) + 24 + 4 + 4;
    // The smallest frame takes 24 + 4 + 24 + 4 + 4 = 60 bytes from version 2 on and 56 in version
    // 1.
    const int count = BoundCount(declared, frameBlock, in.Remaining(), record.name, "frame");
    record.frames.clear();
    record.frames.resize(static_cast<size_t>(count));
    record.largestFrameWidth = 0;
    record.largestFrameHeight = 0;
    for (TAnimationFrame& frame : record.frames) {
        frame.registrationX = in.ReadInt();
        frame.registrationY = in.ReadInt();
        frame.x = in.ReadInt();
        frame.y = in.ReadInt();
        frame.width = in.ReadInt();
        frame.height = in.ReadInt();
        frame.alpha = version > 1 ? in.ReadFloat() : 1.0f;
        // Unlike in XML, the six values are stored with the frame and nothing is inherited;
        // kNoTransform in the first one marks a frame without a transform.
        for (float& value : frame.transform)
            value = in.ReadFloat();
        frame.name = in.ReadString();
        // Two integers and a name length each.
        const int anchors = BoundCount(in.ReadInt(), 12, in.Remaining(), record.name, "anchor");
        frame.anchors.resize(static_cast<size_t>(anchors));
        for (TAnimationAnchor& anchor : frame.anchors) {
            anchor.x = in.ReadInt();
            anchor.y = in.ReadInt();
            anchor.name = in.ReadString();
        }
        UpdateLargestFrame(record, frame);
    }

    // The script section is optional. When the file ends after its frames, the magic reads as
    // zeros, and the frames get the default timeline instead of a script.
    if (!in.ReadMagic("SCRP")) {
        MakeDefaultTimeline(record, owner);
        return true;
    }
    record.script = in.ReadString();
    return true;
}

} // namespace QL50
