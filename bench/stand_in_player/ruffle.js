// A stand-in for the player, for the movie host's benchmark: the cheapest
// renderer a movie can have. It answers the page the way the player does and
// draws the sample movie's picture (a red box crossing a black stage, 30
// frames a second) on an opaque canvas the size of its element, with two
// rectangle fills a frame and no script of a movie behind them. What the host
// spends on it is what any renderer pays for getting its frames on screen.
"use strict";

window.RufflePlayer = window.RufflePlayer || {};
window.RufflePlayer.newest = () => ({
    createPlayer() {
        const element = document.createElement("div");
        const canvas = document.createElement("canvas");
        canvas.style.width = "100%";
        canvas.style.height = "100%";
        canvas.style.display = "block";
        element.appendChild(canvas);
        const api = {
            isPlaying: false,
            metadata: {width: 400, height: 300},
            volume: 1,
            addFSCommandHandler() {},
            resume() {},
            suspend() {},
            callExternalInterface() {},
            load() {
                setTimeout(() => {
                    element.dispatchEvent(new Event("loadedmetadata"));
                    const context = canvas.getContext("2d", {alpha: false});
                    let frame = 0;
                    let last = 0;
                    const tick = (time) => {
                        requestAnimationFrame(tick);
                        if (time - last < 1000 / 30 - 2)
                            return;
                        last = time;
                        const w = element.clientWidth;
                        const h = element.clientHeight;
                        if (canvas.width !== w || canvas.height !== h) {
                            canvas.width = w;
                            canvas.height = h;
                        }
                        const s = w / 400;
                        context.fillStyle = "#000";
                        context.fillRect(0, 0, w, h);
                        context.fillStyle = "#dc1e1e";
                        context.fillRect(((frame++ % 60) * 320 / 59) * s, 120 * s, 80 * s, 60 * s);
                    };
                    requestAnimationFrame(tick);
                    api.isPlaying = true;
                    element.dispatchEvent(new Event("loadeddata"));
                }, 0);
                return Promise.resolve();
            },
        };
        element.ruffle = () => api;
        return element;
    },
});
