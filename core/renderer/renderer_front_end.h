#pragma once

#include "core/platform/matrix.h"
#include "core/platform/rect.h"

#include <memory>

namespace QL50 {

class TTexture;

// What the device layer asks of the renderer front end that owns it: the
// frame and mode state machine for a fill, the viewport stack around render
// targets and the pending back-buffer capture. The program's front end is
// TRenderer; tests give their own.
class TRendererFrontEnd
{
public:
    virtual ~TRendererFrontEnd() = default;

    virtual bool IsInDrawBlock() const = 0;
    virtual bool BeginDraw() = 0;
    virtual void EndDraw(bool flag) = 0;
    virtual bool IsIn2d() const = 0;
    virtual bool Begin2d() = 0;
    virtual void End2d() = 0;
    virtual bool IsIn3d() const = 0;
    virtual bool Begin3d() = 0;
    virtual void End3d() = 0;

    virtual TMat4 GetWorldMatrix() const = 0;
    virtual TMat4 GetViewMatrix() const = 0;
    virtual TMat4 GetProjectionMatrix() const = 0;
    virtual void SetWorldMatrix(const TMat4& m) = 0;
    virtual void SetViewMatrix(const TMat4& m) = 0;
    virtual void SetProjectionMatrix(const TMat4& m) = 0;

    virtual void SetViewport(const TRect& rect) = 0;
    virtual void PushViewport(const TRect& rect) = 0;
    virtual void PopViewport() = 0;

    virtual std::shared_ptr<TTexture> GetCaptureTexture() const = 0;
    virtual void SetCaptureTexture(const std::shared_ptr<TTexture>& texture) = 0;
};

} // namespace QL50
