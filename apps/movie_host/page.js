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
    // A movie loaded ahead of its start: held before its first frame,
    // silent and unseen until "play".
    let held = false;
    // Its data has come: a start can show it at once.
    let loaded = false;
    let volume = 1;

    // The generation whose movie has failed, told once: the view stays black
    // and tells no picture of it, though its player may go on.
    let failed = 0;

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
        player.style.visibility = movieWidth > 0 && !held && failed !== generation ? "visible" : "hidden";
    }
    window.addEventListener("resize", layout);

    function fail(why) {
        if (failed === generation)
            return;
        failed = generation;
        if (player)
            player.style.visibility = "hidden";
        post("error", why);
    }

    function pollPlaying() {
        // Ruffle tells of a movie it cannot play only by its own panic
        // screen, which becomes an error.
        if (player && player.shadowRoot && player.shadowRoot.getElementById("panic"))
            fail("the movie cannot be played");
        const now = !!(player && player.ruffle().isPlaying);
        if (now !== playing) {
            playing = now;
            post("playing", now ? 1 : 0);
        }
    }
    setInterval(pollPlaying, 100);

    // The first frame is on screen two paints after the player has it.
    function tellPicture(mine) {
        requestAnimationFrame(() => requestAnimationFrame(() => {
            if (mine === generation && failed !== mine)
                post("picture");
        }));
    }

    // A held movie's start: its sound comes up and its first frame runs.
    function release() {
        const api = player.ruffle();
        api.volume = volume;
        api.resume();
        layout();
        tellPicture(generation);
    }

    // The last player's load. A player taken out while it is still being
    // built goes on building, and loading its movie, out of the page beside
    // the next one: each goes once its load has settled, and only then does
    // the next one load.
    let loading = Promise.resolve();

    window.vmr4 = {
        load(url, parameters, options) {
            const mine = ++generation;
            const previous = player;
            if (previous)
                previous.style.visibility = "hidden";
            // A new movie has not started yet: its first "playing" is told
            // even when the last one was playing, and its loading is not
            // taken for a stop.
            playing = false;
            movieWidth = movieHeight = 0;
            held = !!options.ahead;
            loaded = false;
            volume = options.volume;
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
                loaded = true;
                if (held) {
                    // Its volume is given with the load only once the
                    // player is built; until the start it stays silent.
                    api.volume = 0;
                    post("held");
                } else if (options.ahead) {
                    // Started before its data came.
                    release();
                } else {
                    tellPicture(mine);
                }
            });
            layout();
            api.volume = held ? 0 : options.volume;
            const config = {
                url: url,
                parameters: parameters,
                // Held: the player shows its own play button over a movie
                // it does not start, which stays unseen with the player.
                autoplay: held ? "off" : "on",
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
                // The movie's own colour, which the host read from its
                // file: the player would clear with white until the movie's
                // first frame names it.
                backgroundColor: options.background || null,
                warnOnUnsupportedContent: false,
                showSwfDownload: false,
                logLevel: "error",
                volume: held ? 0 : options.volume,
            };
            loading = loading.then(() => {
                if (previous)
                    previous.remove();
                // Replaced before its turn: the next load takes it out.
                if (mine !== generation)
                    return undefined;
                return api.load(config).catch((e) => {
                    if (mine === generation)
                        post("error", "the movie does not load: " + e);
                });
            });
            return true;
        },
        play() {
            if (!player)
                return;
            if (held) {
                held = false;
                // One still loading starts once its data has come.
                if (loaded)
                    release();
                return;
            }
            player.ruffle().resume();
        },
        pause() {
            if (player && !held)
                player.ruffle().suspend();
        },
        volume(level) {
            volume = level;
            if (player && !held)
                player.ruffle().volume = level;
        },
        scale(mode) {
            scaleMode = mode;
            layout();
        },
        // Tells the host once the page has painted twice: in a window the
        // view has just gone into, what it drew before is gone by then.
        whenPainted(token) {
            requestAnimationFrame(() => requestAnimationFrame(() => post("painted", token)));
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
        const text = args.map(String).join(" ");
        post("console", text);
        // The player's own code failed ("panicked at ..."), in whichever
        // player: the code and its memory are shared by every player of the
        // page, so the movie started last cannot play either.
        if (text.includes("panicked at"))
            fail("the player failed: " + text.split("\n").slice(0, 2).join(" "));
        consoleError(...args);
    };
    window.addEventListener("error", (e) => post("console", e.message || "script error"));

    post("loaded");
})();
