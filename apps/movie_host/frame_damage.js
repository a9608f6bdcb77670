// Redraws only what changed between two frames of the player's canvas.
//
// The player draws every frame whole: it fills the stage with its background
// and draws each shape on it, at the movie's frame rate, even where nothing
// moved. WebKit then takes everything the canvas drew as changed and copies
// the whole stage to the screen, which at full screen on a software renderer
// costs more than the movie itself. Here the drawing calls of a frame on a
// canvas shown in the page are held until the frame's script is done, and
// compared call by call with the last frame's: only the area that the calls
// that differ cover (in either frame) is filled and drawn again, grown until
// every call that touches it lies wholly inside it, so nothing outside it is
// drawn on at all. A frame that differs in nothing draws nothing.
//
// This is exact only for frames that start by covering the whole canvas
// (a full clear, or an opaque fill of it): what such a frame leaves at a
// pixel depends on the calls that touch it alone. Any other frame, and any
// call whose extent is not known here, is drawn as it came.
"use strict";

(function () {
    const Context = CanvasRenderingContext2D.prototype;
    const real = {};
    // Calls that put pixels on the canvas and change no state.
    const kDraws = new Set(["fill", "stroke", "fillRect", "strokeRect", "clearRect", "drawImage",
                            "putImageData", "fillText", "strokeText"]);
    // Calls that only change the state or the current path, held with the draws.
    const kHeld = new Set(["save", "restore", "setTransform", "resetTransform", "transform", "translate", "scale",
                           "rotate", "beginPath", "closePath", "moveTo", "lineTo", "quadraticCurveTo",
                           "bezierCurveTo", "arc", "arcTo", "ellipse", "rect", "roundRect", "clip",
                           "setLineDash"]);
    // Calls that neither read nor change the state.
    const kFree = new Set(["createLinearGradient", "createRadialGradient", "createConicGradient", "createPattern",
                           "createImageData"]);
    const kEverywhere = {x0: -Infinity, y0: -Infinity, x1: Infinity, y1: Infinity};

    // A number for each object a call names: two calls are alike only when
    // they name the same objects.
    const ids = new WeakMap();
    let nextId = 1;
    function idOf(object) {
        let id = ids.get(object);
        if (id === undefined) {
            id = nextId++;
            ids.set(object, id);
        }
        return id;
    }
    function keyOf(value) {
        if (value !== null && (typeof value === "object" || typeof value === "function")) {
            if (value instanceof Path2D)
                return "p" + idOf(value) + "." + (paths.get(value) || {version: 0}).version;
            if (ArrayBuffer.isView(value) || Array.isArray(value))
                return "[" + Array.prototype.map.call(value, keyOf).join(",") + "]";
            return "o" + idOf(value);
        }
        return typeof value === "string" ? JSON.stringify(value) : String(value);
    }

    // ---- boxes ----

    function emptyBox() {
        return {x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity};
    }
    function isEmpty(box) {
        return !(box.x0 <= box.x1 && box.y0 <= box.y1);
    }
    function addPoint(box, x, y) {
        if (!Number.isFinite(x) || !Number.isFinite(y)) {
            Object.assign(box, kEverywhere);
            return;
        }
        box.x0 = Math.min(box.x0, x);
        box.y0 = Math.min(box.y0, y);
        box.x1 = Math.max(box.x1, x);
        box.y1 = Math.max(box.y1, y);
    }
    function addBox(box, other) {
        if (isEmpty(other))
            return;
        box.x0 = Math.min(box.x0, other.x0);
        box.y0 = Math.min(box.y0, other.y0);
        box.x1 = Math.max(box.x1, other.x1);
        box.y1 = Math.max(box.y1, other.y1);
    }
    function meets(a, b) {
        return !isEmpty(a) && !isEmpty(b) && a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
    }
    function within(a, b) {
        return a.x0 >= b.x0 && a.y0 >= b.y0 && a.x1 <= b.x1 && a.y1 <= b.y1;
    }
    function grown(box, by) {
        return {x0: box.x0 - by, y0: box.y0 - by, x1: box.x1 + by, y1: box.y1 + by};
    }
    // A box through a transform [a, b, c, d, e, f].
    function mapped(box, m) {
        const out = emptyBox();
        if (isEmpty(box))
            return out;
        for (const [x, y] of [[box.x0, box.y0], [box.x1, box.y0], [box.x0, box.y1], [box.x1, box.y1]])
            addPoint(out, m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]);
        return out;
    }
    function multiplied(m, n) {
        return [m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1], m[0] * n[2] + m[2] * n[3],
                m[1] * n[2] + m[3] * n[3], m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5]];
    }
    function largestScale(m) {
        return Math.max(Math.hypot(m[0], m[1]), Math.hypot(m[2], m[3]));
    }

    // Where the points of path calls lie: their end and control points, and
    // the circles of arcs; curves stay inside their control points.
    function addPathCall(box, m, name, a) {
        const point = (x, y) => addPoint(box, m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]);
        const circle = (x, y, r) => {
            const s = largestScale(m) * Math.abs(r);
            const cx = m[0] * x + m[2] * y + m[4], cy = m[1] * x + m[3] * y + m[5];
            addPoint(box, cx - s, cy - s);
            addPoint(box, cx + s, cy + s);
        };
        switch (name) {
        case "moveTo":
        case "lineTo":
            point(a[0], a[1]);
            break;
        case "quadraticCurveTo":
            point(a[0], a[1]);
            point(a[2], a[3]);
            break;
        case "bezierCurveTo":
            point(a[0], a[1]);
            point(a[2], a[3]);
            point(a[4], a[5]);
            break;
        case "arc":
            circle(a[0], a[1], a[2]);
            break;
        case "ellipse":
            circle(a[0], a[1], Math.max(Math.abs(a[2]), Math.abs(a[3])));
            break;
        case "arcTo":
            point(a[0], a[1]);
            point(a[2], a[3]);
            circle(a[0], a[1], a[4]);
            break;
        case "rect":
        case "roundRect":
            point(a[0], a[1]);
            point(a[0] + a[2], a[1] + a[3]);
            point(a[0], a[1] + a[3]);
            point(a[0] + a[2], a[1]);
            break;
        case "closePath":
            break;
        default:
            Object.assign(box, kEverywhere);
        }
    }

    // The extent of each Path2D in its own units, and a version that changes
    // with every call that adds to it.
    const paths = new WeakMap();
    const kIdentity = [1, 0, 0, 1, 0, 0];
    const Path = window.Path2D;
    class TrackedPath extends Path {
        constructor(from) {
            super(...arguments);
            const source = from instanceof Path ? paths.get(from) : null;
            const box = emptyBox();
            if (source)
                addBox(box, source.box);
            else if (from !== undefined)
                Object.assign(box, kEverywhere); // path data: its extent is not read here
            paths.set(this, {box: box, version: 0});
        }
    }
    for (const name of ["moveTo", "lineTo", "quadraticCurveTo", "bezierCurveTo", "arc", "arcTo", "ellipse",
                        "rect", "roundRect", "closePath", "addPath"]) {
        const original = Path.prototype[name];
        if (typeof original !== "function")
            continue;
        Path.prototype[name] = function (...a) {
            const path = paths.get(this);
            if (path) {
                path.version++;
                if (name === "addPath") {
                    const other = paths.get(a[0]);
                    const m = a[1] ? [a[1].a, a[1].b, a[1].c, a[1].d, a[1].e, a[1].f] : kIdentity;
                    addBox(path.box, other ? mapped(other.box, m) : kEverywhere);
                } else {
                    addPathCall(path.box, kIdentity, name, a);
                }
            }
            return original.apply(this, a);
        };
    }
    window.Path2D = TrackedPath;

    // ---- one canvas's frames ----

    // What the held calls change, as the canvas will have it once they run.
    function freshState() {
        return {m: [1, 0, 0, 1, 0, 0], props: new Map(), clip: "", key: null};
    }

    class Frames {
        constructor(context) {
            this.context = context;
            this.clear(); // this.last: the last frame's draws, when it can be compared with
            this.calls = null; // the frame being held
            this.size = "";
            this.serial = 0;
        }

        stateKey() {
            const s = this.state;
            if (s.key === null) {
                let key = s.m.join(",") + "|" + s.clip;
                for (const [name, value] of s.props)
                    key += "|" + name + "=" + keyOf(value);
                s.key = key;
            }
            return s.key;
        }
        prop(name) {
            if (this.state.props.has(name))
                return this.state.props.get(name);
            // What this canvas does not have (a filter, say) it does not apply.
            return real.get[name] ? real.get[name].call(this.context) : undefined;
        }
        setProp(name, value) {
            this.state.props.set(name, value);
            this.state.key = null;
        }

        start() {
            this.calls = [];
            this.draws = [];
            this.depth = 0;
            this.topClip = false;
            this.reset = -1; // the draw that covers the whole canvas, first of all
            this.exact = true;
            const canvas = this.context.canvas;
            const size = canvas.width + "x" + canvas.height;
            if (size !== this.size) {
                this.size = size;
                this.last = null;
            }
            queueMicrotask(() => this.finish());
        }

        // Takes a call of the held kinds; false when it is to run at once.
        hold(name, a, setter) {
            if (this.calls === null) {
                if (!this.context.canvas.isConnected)
                    return false;
                this.start();
            }
            this.calls.push({name: name, a: a, setter: setter});
            if (setter) {
                this.setProp(name, a[0]);
                return true;
            }
            if (kDraws.has(name))
                this.draw(name, a);
            else
                this.change(name, a);
            return true;
        }

        change(name, a) {
            const s = this.state;
            switch (name) {
            case "save":
                this.stack.push({m: s.m.slice(), props: new Map(s.props), clip: s.clip, key: s.key});
                this.depth++;
                return;
            case "restore":
                if (this.stack.length)
                    this.state = this.stack.pop();
                if (--this.depth < 0)
                    this.exact = false;
                return;
            case "setTransform":
                s.m = a.length >= 6 ? a.slice(0, 6).map(Number)
                                    : a[0] ? [a[0].a, a[0].b, a[0].c, a[0].d, a[0].e, a[0].f] : [1, 0, 0, 1, 0, 0];
                s.key = null;
                return;
            case "resetTransform":
                s.m = [1, 0, 0, 1, 0, 0];
                s.key = null;
                return;
            case "transform":
                s.m = multiplied(s.m, a.slice(0, 6).map(Number));
                s.key = null;
                return;
            case "translate":
                s.m = multiplied(s.m, [1, 0, 0, 1, Number(a[0]), Number(a[1])]);
                s.key = null;
                return;
            case "scale":
                s.m = multiplied(s.m, [Number(a[0]), 0, 0, Number(a[1]), 0, 0]);
                s.key = null;
                return;
            case "rotate": {
                const c = Math.cos(a[0]), n = Math.sin(a[0]);
                s.m = multiplied(s.m, [c, n, -n, c, 0, 0]);
                s.key = null;
                return;
            }
            case "setLineDash":
                this.setProp("lineDash", a[0]);
                return;
            case "beginPath":
                this.path = emptyBox();
                this.pathKey = "";
                return;
            case "clip":
                s.clip += "[" + this.pathKeyOf(a) + "]";
                s.key = null;
                if (this.depth === 0)
                    this.topClip = true;
                return;
            default:
                addPathCall(this.path, s.m, name, a);
                this.pathKey += name + "(" + a.map(keyOf).join(",") + ")@" + s.m.join(",") + ";";
            }
        }

        pathKeyOf(a) {
            return a[0] instanceof Path ? keyOf(a[0]) + "@" + this.state.m.join(",") : this.pathKey;
        }

        // The pixels a draw may touch, in the canvas's pixels; everywhere
        // when that is not known here.
        extent(name, a) {
            const m = this.state.m;
            const operation = this.prop("globalCompositeOperation");
            const filter = this.prop("filter");
            const shadow = this.prop("shadowColor");
            const shadowShows = shadow && !/^(transparent|rgba\(.*,\s*0\))$/.test(String(shadow)) &&
                                (this.prop("shadowBlur") || this.prop("shadowOffsetX") || this.prop("shadowOffsetY"));
            if ((operation !== "source-over" && name !== "clearRect" && name !== "putImageData") ||
                (filter && filter !== "none") || shadowShows)
                return kEverywhere;
            let box = emptyBox();
            switch (name) {
            case "fill":
            case "stroke": {
                if (a[0] instanceof Path) {
                    const path = paths.get(a[0]);
                    box = path ? mapped(path.box, m) : Object.assign(box, kEverywhere);
                } else {
                    addBox(box, this.path);
                }
                if (name === "stroke") {
                    const join = this.prop("lineJoin") === "miter" ? Math.max(1, this.prop("miterLimit")) : 1;
                    box = grown(box, this.prop("lineWidth") * join * largestScale(m) * 0.75);
                }
                break;
            }
            case "fillRect":
            case "clearRect":
            case "strokeRect":
                box = mapped({x0: a[0], y0: a[1], x1: a[0] + a[2], y1: a[1] + a[3]}, m);
                if (name === "strokeRect")
                    box = grown(box, this.prop("lineWidth") * largestScale(m));
                break;
            case "drawImage": {
                const source = a[0];
                const w = source.videoWidth || source.naturalWidth || source.width || 0;
                const h = source.videoHeight || source.naturalHeight || source.height || 0;
                const place = a.length >= 9 ? a.slice(5, 9) : a.length >= 5 ? a.slice(1, 5) : [a[1], a[2], w, h];
                box = mapped({x0: place[0], y0: place[1], x1: place[0] + place[2], y1: place[1] + place[3]}, m);
                break;
            }
            case "putImageData": {
                const image = a[0];
                box = {x0: a[1], y0: a[2], x1: a[1] + image.width, y1: a[2] + image.height};
                break;
            }
            default:
                return kEverywhere;
            }
            // Antialiased edges reach a pixel further.
            return grown(box, 2);
        }

        draw(name, a) {
            const box = this.extent(name, a);
            let key = name + "(" + a.map(keyOf).join(",") + ")";
            // What these draw may change while the call stays the same.
            const source = a[0];
            if (name === "putImageData" || (name === "drawImage" && !(source instanceof ImageBitmap)))
                key += "#" + ++this.serial;
            if (name === "fill" || name === "stroke")
                key += "<" + this.pathKeyOf(a) + ">";
            key += "|" + this.stateKey();
            const index = this.draws.length;
            this.draws.push({key: key, box: box, call: this.calls.length - 1});
            if (index === 0)
                this.reset = this.coversCanvas(name, box) ? 0 : -1;
        }

        coversCanvas(name, box) {
            const canvas = this.context.canvas;
            if (this.state.clip || !within({x0: 0, y0: 0, x1: canvas.width, y1: canvas.height}, box))
                return false;
            if (name === "clearRect")
                return true;
            if (name !== "fillRect")
                return false;
            // "copy" replaces every pixel, whatever the colour.
            const operation = this.prop("globalCompositeOperation");
            if (operation === "copy")
                return true;
            if (operation !== "source-over" || this.prop("globalAlpha") !== 1)
                return false;
            // The canvas writes an opaque colour as "#rrggbb".
            const style = this.prop("fillStyle");
            if (typeof style !== "string")
                return false;
            scratch.fillStyle = "#000000";
            scratch.fillStyle = style;
            return /^#[0-9a-f]{6}$/i.test(scratch.fillStyle);
        }

        // The area to draw again (empty when nothing changed), or null for
        // the whole frame.
        damage() {
            const now = this.draws, last = this.last;
            if (!this.exact || this.reset !== 0 || this.depth !== 0 || this.topClip || last === null)
                return null;
            const area = emptyBox();
            if (now.length === last.length) {
                for (let i = 0; i < now.length; ++i)
                    if (now[i].key !== last[i].key) {
                        addBox(area, now[i].box);
                        addBox(area, last[i].box);
                    }
            } else {
                // Out of step from the first difference on: all after it counts.
                let first = 0;
                while (first < now.length && first < last.length && now[first].key === last[first].key)
                    first++;
                for (let i = first; i < now.length; ++i)
                    addBox(area, now[i].box);
                for (let i = first; i < last.length; ++i)
                    addBox(area, last[i].box);
            }
            if (isEmpty(area))
                return area;
            // Grown until every draw that touches it lies inside it: then
            // nothing drawn again reaches a pixel outside it.
            for (let grew = true; grew;) {
                grew = false;
                for (let i = 1; i < now.length; ++i)
                    if (meets(now[i].box, area) && !within(now[i].box, area)) {
                        addBox(area, now[i].box);
                        grew = true;
                    }
            }
            const canvas = this.context.canvas;
            const x0 = Math.max(0, Math.floor(area.x0)), y0 = Math.max(0, Math.floor(area.y0));
            const x1 = Math.min(canvas.width, Math.ceil(area.x1)), y1 = Math.min(canvas.height, Math.ceil(area.y1));
            return x0 >= x1 || y0 >= y1 ? emptyBox() : {x0: x0, y0: y0, x1: x1, y1: y1};
        }

        finish() {
            const calls = this.calls;
            if (calls === null)
                return;
            this.calls = null;
            const area = this.damage();
            const context = this.context;
            const drawn = new Set();
            if (area !== null) {
                for (const d of this.draws)
                    if (meets(d.box, area))
                        drawn.add(d.call);
            }
            const resetCall = this.reset === 0 ? this.draws[0].call : -1;
            for (let i = 0; i < calls.length; ++i) {
                const call = calls[i];
                if (call.setter) {
                    real.set[call.name].call(context, call.a[0]);
                } else if (area === null || !kDraws.has(call.name)) {
                    real.call[call.name].apply(context, call.a);
                } else if (i === resetCall) {
                    if (!isEmpty(area)) {
                        // The area cleared and filled as "source-over": WebKit
                        // takes any draw in "copy" as a change of the whole
                        // canvas, and a fill over a clear is what "copy" gives.
                        const [x, y, w, h] = [area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0];
                        real.call.save.call(context);
                        real.call.setTransform.call(context, 1, 0, 0, 1, 0, 0);
                        real.call.clearRect.call(context, x, y, w, h);
                        if (call.name === "fillRect") {
                            real.set.globalCompositeOperation.call(context, "source-over");
                            real.call.fillRect.call(context, x, y, w, h);
                        }
                        real.call.restore.call(context);
                    }
                } else if (drawn.has(i)) {
                    real.call[call.name].apply(context, call.a);
                }
            }
            this.last = this.exact && this.reset === 0 && this.depth === 0 && !this.topClip ? this.draws : null;
        }

        clear() {
            this.state = freshState();
            this.stack = [];
            this.path = emptyBox();
            this.pathKey = "";
            this.last = null;
        }

        // Something reads the canvas or its state: what is held runs first,
        // as it came, and the next frame is drawn whole.
        flush() {
            if (this.calls === null)
                return;
            this.exact = false;
            this.finish();
        }
    }

    const frames = new WeakMap();
    function framesOf(context) {
        let f = frames.get(context);
        if (!f) {
            f = new Frames(context);
            frames.set(context, f);
        }
        return f;
    }

    real.call = {};
    real.get = {};
    real.set = {};
    for (const name of Object.getOwnPropertyNames(Context)) {
        const d = Object.getOwnPropertyDescriptor(Context, name);
        if (name === "constructor" || name === "canvas")
            continue;
        if (typeof d.value === "function") {
            const original = d.value;
            real.call[name] = original;
            if (kFree.has(name))
                continue;
            const held = kDraws.has(name) || kHeld.has(name);
            Context[name] = function (...a) {
                const f = framesOf(this);
                if (held && f.hold(name, a, false))
                    return undefined;
                f.flush();
                const result = original.apply(this, a);
                if (name === "reset")
                    f.clear();
                return result;
            };
        } else if (d.set) {
            real.get[name] = d.get;
            real.set[name] = d.set;
            Object.defineProperty(Context, name, {
                configurable: true,
                enumerable: d.enumerable,
                get() {
                    framesOf(this).flush();
                    return d.get.call(this);
                },
                set(value) {
                    if (!framesOf(this).hold(name, [value], true))
                        d.set.call(this, value);
                },
            });
        }
    }

    // A new size clears the canvas and its state: what was held runs before.
    const Canvas = HTMLCanvasElement.prototype;
    const contexts = new WeakMap();
    const getContext = Canvas.getContext;
    Canvas.getContext = function (kind, ...rest) {
        const context = getContext.call(this, kind, ...rest);
        if (context instanceof CanvasRenderingContext2D)
            contexts.set(this, context);
        return context;
    };
    for (const name of ["width", "height"]) {
        const d = Object.getOwnPropertyDescriptor(Canvas, name);
        Object.defineProperty(Canvas, name, {
            configurable: true,
            enumerable: d.enumerable,
            get: d.get,
            set(value) {
                const context = contexts.get(this);
                const f = context ? framesOf(context) : null;
                if (f)
                    f.flush();
                d.set.call(this, value);
                if (f)
                    f.clear();
            },
        });
    }
    const scratch = document.createElement("canvas").getContext("2d");
})();
