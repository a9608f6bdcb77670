#pragma once

#include "core/platform/matrix.h"
#include "core/platform/vec.h"
#include "core/script/window.h"

#include <memory>

namespace QL50 {

class TAnimation;
class TAnimationState;
class TContainerFile;
class TModel;

// The window that shows one model of a model file, playing one of its
// animations and turning about the vertical, lit by a white light from the
// upper front. Scripts create it as "ModelView" with "model" and
// "animation" naming objects as "file<object>" and "turn" in degrees a
// second. The file loads in the background: until it has, and when it has
// no such model, the window shows nothing; a frame never waits for it.
class TModelView : public TWindow
{
public:
    static TWindow* Create();
    static TClassId GetClassId();

    TModelView();
    ~TModelView() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;
    void Init(const TWindowStyle& style) override;
    void Draw() override;

    // Either name may be empty: no model shows nothing, no animation shows
    // the bind pose.
    void SetModel(const str& model, const str& animation);
    void SetTurn(float degreesPerSecond) { m_turn = degreesPerSecond; }

    // The model once its file has loaded; empty before, and when the file
    // has none of that name.
    std::shared_ptr<TModel> GetModel();

private:
    // Finds model and animation once their files have loaded.
    void Resolve();
    // Seconds on the clock of the window's modal parent, or the platform's.
    double Now() const;
    void FrameBindPose();

    str m_modelName;
    str m_animationName;
    float m_turn = 30.0f;
    std::shared_ptr<TContainerFile> m_modelFile;
    std::shared_ptr<TContainerFile> m_animationFile;
    std::shared_ptr<TModel> m_model;
    std::shared_ptr<TAnimation> m_animation;
    std::shared_ptr<TAnimationState> m_state;
    bool m_resolved = false;
    bool m_framed = false;
    TVec3 m_centre;
    float m_radius = 1.0f;
};

// The window as a model view when it is one, else null.
TModelView* AsModelView(TWindow* window);

} // namespace QL50
