// The movie page: one player at a time, driven by the host through the
// functions of window.vmr4 and answering through the "vmr4" message handler.
"use strict";

(function () {
    const post = (...fields) => window.webkit.messageHandlers.vmr4.postMessage(fields.map(String));
    const stage = document.getElementById("stage");

    window.RufflePlayer = window.RufflePlayer || {};
    window.RufflePlayer.config = {
        // Ruffle finds its own files beside its script; say so, as the page
        // has no other way in.
        publicPath: "vmr4saver://app/ruffle/",
        polyfills: false,
    };

    let player = null;
    let movieWidth = 0;
    let movieHeight = 0;
    let scaleMode = "showall";
    let playing = false;
    let generation = 0;

    // Ruffle fixes its own scale when a movie loads, so it always stretches
    // the movie over the player element and the page shapes that element.
    function layout() {
        if (!player)
            return;
        const width = window.innerWidth;
        const height = window.innerHeight;
        let w = width, h = height;
        if (movieWidth > 0 && movieHeight > 0) {
            if (scaleMode === "showall") {
                const s = Math.min(width / movieWidth, height / movieHeight);
                w = movieWidth * s;
                h = movieHeight * s;
            } else if (scaleMode === "noscale") {
                w = movieWidth;
                h = movieHeight;
            }
        }
        player.style.width = w + "px";
        player.style.height = h + "px";
        player.style.left = Math.round((width - w) / 2) + "px";
        player.style.top = Math.round((height - h) / 2) + "px";
        player.style.visibility = movieWidth > 0 ? "visible" : "hidden";
    }
    window.addEventListener("resize", layout);

    let panicked = null;

    function pollPlaying() {
        // Ruffle tells of a movie it cannot play only by its own panic
        // screen; that screen becomes an error, and the view stays black.
        const panic = player && player.shadowRoot && player.shadowRoot.getElementById("panic");
        if (panic && panicked !== player) {
            panicked = player;
            player.style.visibility = "hidden";
            post("error", "the movie cannot be played");
        }
        const now = !!(player && player.ruffle().isPlaying);
        if (now !== playing) {
            playing = now;
            post("playing", now ? 1 : 0);
        }
    }
    setInterval(pollPlaying, 100);

    window.vmr4 = {
        load(url, parameters, options) {
            const mine = ++generation;
            if (player)
                player.remove();
            // A new movie has not started yet: its first "playing" is told
            // even when the last one was playing, and its loading is not
            // taken for a stop.
            playing = false;
            movieWidth = movieHeight = 0;
            const ruffle = window.RufflePlayer.newest();
            player = ruffle.createPlayer();
            player.style.position = "absolute";
            player.style.visibility = "hidden";
            stage.appendChild(player);
            const api = player.ruffle();
            api.addFSCommandHandler((command, args) => {
                if (mine === generation)
                    post("fscommand", command, args);
                return true;
            });
            player.addEventListener("loadedmetadata", () => {
                if (mine !== generation)
                    return;
                const meta = api.metadata || {};
                movieWidth = meta.width || 0;
                movieHeight = meta.height || 0;
                layout();
            });
            player.addEventListener("loadeddata", () => {
                if (mine !== generation)
                    return;
                // The first frame is on screen two paints after the data.
                requestAnimationFrame(() => requestAnimationFrame(() => {
                    if (mine === generation)
                        post("picture");
                }));
            });
            layout();
            api.volume = options.volume;
            api.load({
                url: url,
                parameters: parameters,
                autoplay: "on",
                unmuteOverlay: "hidden",
                splashScreen: false,
                contextMenu: options.menu ? "rightClickOnly" : "off",
                polyfills: false,
                openUrlMode: "deny",
                allowScriptAccess: true,
                allowNetworking: "all",
                playerVersion: options.playerVersion,
                preferredRenderer: options.renderer,
                scale: "exactFit",
                forceScale: true,
                letterbox: "off",
                quality: "high",
                backgroundColor: null,
                warnOnUnsupportedContent: false,
                showSwfDownload: false,
                logLevel: "error",
                volume: options.volume,
            }).catch((e) => {
                if (mine === generation)
                    post("error", "the movie does not load: " + e);
            });
            return true;
        },
        play() {
            if (player)
                player.ruffle().resume();
        },
        pause() {
            if (player)
                player.ruffle().suspend();
        },
        volume(level) {
            if (player)
                player.ruffle().volume = level;
        },
        scale(mode) {
            scaleMode = mode;
            layout();
        },
        call(method, args) {
            if (!player)
                return "";
            try {
                const value = player.ruffle().callExternalInterface(method, ...args);
                return value === undefined || value === null ? "" : String(value);
            } catch (e) {
                return "";
            }
        },
    };

    // Ruffle reports a movie it cannot play by its own panic screen and an
    // error on the console; the host makes that an error line.
    const consoleError = console.error.bind(console);
    console.error = (...args) => {
        post("console", args.map(String).join(" "));
        consoleError(...args);
    };
    window.addEventListener("error", (e) => post("console", e.message || "script error"));

    post("loaded");
})();
