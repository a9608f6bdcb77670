// The movie host: plays movies for the screensaver and the game in a web
// view that runs the Ruffle player, embedded into a window of the program
// that started it. It is the one program of the project that uses GTK and
// WebKitGTK; the programs drive it by lines on its standard input and hear
// from it on its standard output (host/movie/movie_protocol.h).
//
//   movie-host [--ruffle <folder>] [--renderer canvas|webgl]
//
// Ruffle's files are looked for in <folder>, by default "ruffle/" beside
// this program.

#include "host/movie/movie.h"
#include "host/movie/movie_protocol.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace QL50 {
extern const char kMoviePage[];
extern const unsigned kMoviePageSize;
extern const char kMoviePageScript[];
extern const unsigned kMoviePageScriptSize;
extern const char kFrameDamageScript[];
extern const unsigned kFrameDamageScriptSize;
} // namespace QL50

namespace {

using Fields = std::vector<std::string>;

using host::movie::kPlayerVersion;
// A method call that the movie has not answered by then answers empty text.
constexpr guint kCallLimitMs = 2000;

const char kScheme[] = "vmr4saver";
const char kOrigin[] = "vmr4saver://app/";
const char kPageUri[] = "vmr4saver://app/index.html";

struct Host
{
    WebKitWebView* view = nullptr;
    GtkWidget* plug = nullptr;
    unsigned long embeddedIn = 0;
    int embedX = 0;
    int embedY = 0;
    int embedW = 1;
    int embedH = 1;
    bool shown = true;
    // The view keeps the last picture it drew, which it would show at once
    // in the next window it goes into: a black window over its place hides
    // it until the page has painted there afresh.
    bool movieLoaded = false;
    unsigned long cover = 0;
    int coverToken = 0;
    bool coverArmed = false; // the page has painted: the view's next draw lifts it
    bool coverDrawn = false;
    std::string ruffleFolder;
    std::string renderer = "canvas";

    bool pageLoaded = false;
    bool readyTold = false;
    std::deque<Fields> waiting; // commands that came before the page

    // The last load and what was said of its movie since, with the last
    // scale mode: what a fresh page needs to show that movie again. A page
    // is started afresh once for a load whose player failed.
    std::vector<Fields> sinceLoad;
    Fields scaleLine;
    bool startedAgain = false;
    std::vector<Fields> again; // for the fresh page, before what waits
    bool replaying = false;

    // Files the programs have named by "load", and the folder of the first:
    // the program's own movie folder, where a movie's own files lie.
    std::set<std::string> loadedFiles;
    std::string movieFolder;

    int volume = 100;
    bool menu = false;

    std::deque<Fields> calls; // "call" lines not yet answered, the first running
    bool callRunning = false;
    GCancellable* callCancel = nullptr;
    guint callTimer = 0;

    host::movie::LineAssembler input;
};

Host g_host;

// Whether the host leads a process group that it made itself, which WebKit's
// processes join and nothing else is in.
bool g_ownGroup = false;

// WebKit's processes (the web process, the network process) end by
// themselves once the host's end closes their connection, but only when
// they next look: a web process busy in the player (compiling it, as on a
// loaded machine) outlives the host by seconds, and complains when it ends.
// So every way out of the host ends them first, at once.
void EndHelpers()
{
    const pid_t self = getpid();
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        const pid_t pid = pid_t(std::atoi(entry->d_name));
        if (pid <= 0 || pid == self)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
        FILE* file = std::fopen(path, "r");
        if (!file)
            continue;
        char line[512];
        const bool read = std::fgets(line, sizeof line, file) != nullptr;
        std::fclose(file);
        // "pid (name) state parent ...": the name may hold anything, so the
        // fields are read after its last ")".
        const char* close = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        int parent = 0;
        if (close && std::sscanf(close + 1, " %c %d", &state, &parent) == 2 && parent == int(self))
            kill(pid, SIGKILL);
    }
    if (proc)
        closedir(proc);
}

// A quit signal (the parent-death signal the programs ask for, a desktop's
// end of the session) may come while the main loop is busy: the whole group
// ends at once, the host with it.
void OnQuitSignal(int)
{
    kill(0, SIGKILL);
}

gboolean OnQuitSignalInLoop(gpointer)
{
    gtk_main_quit();
    return G_SOURCE_CONTINUE;
}

void HandleQuitSignals()
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (g_ownGroup) {
            struct sigaction action = {};
            action.sa_handler = OnQuitSignal;
            sigemptyset(&action.sa_mask);
            sigaction(signal, &action, nullptr);
        } else {
            // In a group of others the host ends only its own processes,
            // from its loop.
            g_unix_signal_add(signal, OnQuitSignalInLoop, nullptr);
        }
    }
}

void Send(const Fields& fields)
{
    const std::string line = host::movie::EncodeLine(fields);
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = write(STDOUT_FILENO, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Nobody listens any more: the program that started us is gone.
            EndHelpers();
            _exit(0);
        }
        done += std::size_t(n);
    }
}

void Log(const std::string& text)
{
    std::fprintf(stderr, "movie-host: %s\n", text.c_str());
}

std::string ProgramFolder()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    std::string path(buffer, std::size_t(n));
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool ParseInt(const std::string& text, long& value, int base = 10)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, base);
    return errno == 0 && end && *end == '\0';
}

// ---- serving the page, Ruffle and the movies ----

// The type goes into the response's headers as well: the page's fetches see
// only those, and WebAssembly compiles a module while it streams in only when
// its response says "application/wasm". Otherwise the player's loader falls
// back to taking the whole module as one buffer first, which costs its size
// again and the time to compile it after the last byte.
void Finish(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size, const char* type)
{
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_content_type(response, type);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", type);
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

void FinishWithBytes(WebKitURISchemeRequest* request, const char* bytes, gsize size, const char* type)
{
    GInputStream* stream = g_memory_input_stream_new_from_data(bytes, gssize(size), nullptr);
    Finish(request, stream, gint64(size), type);
    g_object_unref(stream);
}

void FinishNotFound(WebKitURISchemeRequest* request, const std::string& what)
{
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not served: %s", what.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

const char* ContentType(const std::string& name)
{
    auto ends = [&](const char* suffix) {
        const std::size_t n = std::strlen(suffix);
        return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
    };
    if (ends(".js"))
        return "text/javascript";
    // Ruffle compiles its code while it streams only when it comes as this.
    if (ends(".wasm"))
        return "application/wasm";
    if (ends(".swf") || ends(".SWF"))
        return "application/x-shockwave-flash";
    return "application/octet-stream";
}

void FinishWithFile(WebKitURISchemeRequest* request, const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        FinishNotFound(request, path);
        return;
    }
    GFile* file = g_file_new_for_path(path.c_str());
    GFileInputStream* stream = g_file_read(file, nullptr, nullptr);
    g_object_unref(file);
    if (!stream) {
        FinishNotFound(request, path);
        return;
    }
    Finish(request, G_INPUT_STREAM(stream), gint64(info.st_size), ContentType(path));
    g_object_unref(stream);
}

// A regular file's own path with every link resolved; empty for anything
// else.
std::string RegularFile(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return "";
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return "";
    struct stat info;
    if (stat(resolved, &info) != 0 || !S_ISREG(info.st_mode))
        return "";
    return resolved;
}

bool MayServe(const std::string& real)
{
    if (g_host.loadedFiles.count(real))
        return true;
    const std::string& folder = g_host.movieFolder;
    return !folder.empty() && real.size() > folder.size() + 1 &&
           real.compare(0, folder.size(), folder) == 0 && real[folder.size()] == '/';
}

// Every request the page makes comes here: the page itself, Ruffle's files
// and the movies' files. Nothing else is reachable (the page's policy keeps
// every other address out).
void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer)
{
    std::string uri = webkit_uri_scheme_request_get_uri(request);
    const std::size_t cut = uri.find_first_of("?#");
    if (cut != std::string::npos)
        uri.resize(cut);
    if (uri.compare(0, std::strlen(kOrigin), kOrigin) != 0) {
        FinishNotFound(request, uri);
        return;
    }
    const std::string rest = uri.substr(std::strlen(kOrigin));
    if (rest == "index.html") {
        FinishWithBytes(request, QL50::kMoviePage, QL50::kMoviePageSize, "text/html");
        return;
    }
    if (rest == "page.js") {
        FinishWithBytes(request, QL50::kMoviePageScript, QL50::kMoviePageScriptSize, "text/javascript");
        return;
    }
    if (rest == "frame_damage.js") {
        FinishWithBytes(request, QL50::kFrameDamageScript, QL50::kFrameDamageScriptSize, "text/javascript");
        return;
    }
    if (rest.compare(0, 7, "ruffle/") == 0) {
        const std::string name = rest.substr(7);
        const bool plain =
            !name.empty() && name[0] != '.' &&
            name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-") ==
                std::string::npos;
        if (!plain) {
            FinishNotFound(request, uri);
            return;
        }
        FinishWithFile(request, g_host.ruffleFolder + "/" + name);
        return;
    }
    if (rest.compare(0, 5, "file/") == 0) {
        gchar* unescaped = g_uri_unescape_string(rest.c_str() + 4, nullptr);
        const std::string real = RegularFile(unescaped ? unescaped : "");
        g_free(unescaped);
        if (real.empty() || !MayServe(real)) {
            Log("refused to serve " + uri);
            FinishNotFound(request, uri);
            return;
        }
        FinishWithFile(request, real);
        return;
    }
    FinishNotFound(request, uri);
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && std::strcmp(uri, kPageUri) == 0) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    Log(std::string("refused to go to ") + (uri ? uri : "(nothing)"));
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// ---- calling into the page ----

GVariant* Dictionary(std::initializer_list<std::pair<const char*, GVariant*>> entries)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    for (const auto& entry : entries)
        g_variant_builder_add(&builder, "{sv}", entry.first, entry.second);
    return g_variant_builder_end(&builder);
}

void OnPageAnswer(GObject* source, GAsyncResult* result, gpointer)
{
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (error) {
        Log(std::string("page: ") + error->message);
        g_error_free(error);
    }
    if (value)
        g_object_unref(value);
}

void CallPage(const char* body, GVariant* arguments)
{
    webkit_web_view_call_async_javascript_function(g_host.view, body, -1, arguments, nullptr, nullptr,
                                                   nullptr, OnPageAnswer, nullptr);
}

void StartNextCall();

void AnswerCall(const std::string& text)
{
    if (g_host.callTimer) {
        g_source_remove(g_host.callTimer);
        g_host.callTimer = 0;
    }
    if (g_host.callCancel) {
        g_object_unref(g_host.callCancel);
        g_host.callCancel = nullptr;
    }
    g_host.callRunning = false;
    if (!g_host.calls.empty())
        g_host.calls.pop_front();
    Send({"result", text});
    StartNextCall();
}

void OnCallAnswer(GObject* source, GAsyncResult* result, gpointer data)
{
    GCancellable* mine = G_CANCELLABLE(data);
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    std::string text;
    if (value && jsc_value_is_string(value)) {
        gchar* s = jsc_value_to_string(value);
        text = s ? s : "";
        g_free(s);
    }
    if (value)
        g_object_unref(value);
    if (error)
        g_error_free(error);
    // A call that ran out of time has been answered already.
    if (g_host.callRunning && g_host.callCancel == mine)
        AnswerCall(text);
    g_object_unref(mine);
}

gboolean OnCallLimit(gpointer)
{
    g_host.callTimer = 0;
    if (g_host.callCancel)
        g_cancellable_cancel(g_host.callCancel);
    AnswerCall("");
    return G_SOURCE_REMOVE;
}

void StartNextCall()
{
    if (g_host.callRunning || g_host.calls.empty())
        return;
    const Fields& call = g_host.calls.front();
    g_host.callRunning = true;
    g_host.callCancel = g_cancellable_new();
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("as"));
    for (std::size_t i = 2; i < call.size(); ++i)
        g_variant_builder_add(&args, "s", call[i].c_str());
    GVariant* arguments =
        Dictionary({{"method", g_variant_new_string(call.size() > 1 ? call[1].c_str() : "")},
                    {"args", g_variant_builder_end(&args)}});
    g_host.callTimer = g_timeout_add(kCallLimitMs, OnCallLimit, nullptr);
    webkit_web_view_call_async_javascript_function(g_host.view, "return vmr4.call(method, args);", -1,
                                                   arguments, nullptr, nullptr, g_host.callCancel,
                                                   OnCallAnswer, g_object_ref(g_host.callCancel));
}

// ---- embedding ----

bool WindowExists(unsigned long xid)
{
    GdkDisplay* display = gdk_display_get_default();
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    XWindowAttributes attributes;
    gdk_x11_display_error_trap_push(display);
    const Status ok = XGetWindowAttributes(x, Window(xid), &attributes);
    const gint error = gdk_x11_display_error_trap_pop(display);
    return ok && !error;
}

gboolean OnPlugDelete(GtkWidget*, GdkEvent*, gpointer)
{
    return TRUE;
}

// GTK destroys a plug whose window went with the window it was embedded in,
// and a container takes its children with it: the view (and with it the
// page and the player) is taken out first, to go into the next window.
void OnPlugDestroyed(GtkWidget* plug, gpointer)
{
    if (gtk_widget_get_parent(GTK_WIDGET(g_host.view)) == plug)
        gtk_container_remove(GTK_CONTAINER(plug), GTK_WIDGET(g_host.view));
    if (g_host.plug == plug) {
        g_host.plug = nullptr;
        g_host.embeddedIn = 0;
        g_host.cover = 0; // it went with the window
    }
}

void RemoveCover()
{
    if (g_host.cover == 0)
        return;
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    XDestroyWindow(GDK_DISPLAY_XDISPLAY(display), Window(g_host.cover));
    XFlush(GDK_DISPLAY_XDISPLAY(display));
    gdk_x11_display_error_trap_pop_ignored(display);
    g_host.cover = 0;
    g_host.coverArmed = g_host.coverDrawn = false;
}

// The page has drawn what the cover may show: the view shows it once it has
// drawn it into the window, which it does at its next paint.
void ArmCover()
{
    if (g_host.cover == 0)
        return;
    g_host.coverArmed = true;
    g_host.coverDrawn = false;
    gtk_widget_queue_draw(GTK_WIDGET(g_host.view));
}

gboolean OnViewDrawn(GtkWidget*, cairo_t*, gpointer)
{
    if (g_host.coverArmed)
        g_host.coverDrawn = true;
    return FALSE;
}

// After the paint the view took part in, its pixels are in the window ahead
// of the cover's going.
void OnPlugPainted(GdkFrameClock*, gpointer)
{
    if (g_host.coverArmed && g_host.coverDrawn)
        RemoveCover();
}

// The page's two paints after what it has been told so far: only the
// answer to the last question counts.
void AskWhenPainted()
{
    g_host.coverArmed = false;
    const int token = ++g_host.coverToken;
    CallPage("vmr4.whenPainted(token);", Dictionary({{"token", g_variant_new_int32(token)}}));
}

// Covers the view's place in the window it has just gone into, until the
// page tells that it has painted twice there: what it then shows is the
// page as it stands (black, or the movie the program goes on with), never
// the picture it last drew in the window before.
void CoverUntilPainted(unsigned long xid)
{
    RemoveCover();
    GdkDisplay* display = gdk_display_get_default();
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    // A cover must let input through to the view; without the server's
    // shapes the view goes uncovered.
    int shapeEvent = 0, shapeError = 0;
    if (!XShapeQueryExtension(xdisplay, &shapeEvent, &shapeError))
        return;
    const unsigned long black = BlackPixel(xdisplay, DefaultScreen(xdisplay));
    gdk_x11_display_error_trap_push(display);
    const Window cover =
        XCreateSimpleWindow(xdisplay, Window(xid), g_host.embedX, g_host.embedY, unsigned(g_host.embedW),
                            unsigned(g_host.embedH), 0, black, black);
    // It hides and takes nothing: input goes through it to the view.
    XShapeCombineRectangles(xdisplay, cover, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XMapRaised(xdisplay, cover);
    if (gdk_x11_display_error_trap_pop(display) != 0) {
        gdk_x11_display_error_trap_push(display);
        XDestroyWindow(xdisplay, cover);
        gdk_x11_display_error_trap_pop_ignored(display);
        return;
    }
    g_host.cover = cover;
    AskWhenPainted();
}

// Nothing on the other side speaks the embedding protocol, so the plug maps
// and places itself on the foreign window; GTK learns the size from the
// configure notice that follows.
void ApplyPlace()
{
    GdkWindow* window = g_host.plug ? gtk_widget_get_window(g_host.plug) : nullptr;
    if (!window)
        return;
    GdkDisplay* display = gdk_window_get_display(window);
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    const Window xid = GDK_WINDOW_XID(window);
    gdk_x11_display_error_trap_push(display);
    XMoveResizeWindow(xdisplay, xid, g_host.embedX, g_host.embedY, unsigned(g_host.embedW),
                      unsigned(g_host.embedH));
    if (g_host.shown)
        XMapWindow(xdisplay, xid);
    else
        XUnmapWindow(xdisplay, xid);
    if (g_host.cover != 0) {
        XMoveResizeWindow(xdisplay, Window(g_host.cover), g_host.embedX, g_host.embedY,
                          unsigned(g_host.embedW), unsigned(g_host.embedH));
        XRaiseWindow(xdisplay, Window(g_host.cover));
    }
    XFlush(xdisplay);
    gdk_x11_display_error_trap_pop_ignored(display);
}

gboolean OnPlugConfigure(GtkWidget*, GdkEventConfigure* event, gpointer)
{
    // GTK sizes a plug to what it asks for; the size the program gave wins.
    if (event->x != g_host.embedX || event->y != g_host.embedY || event->width != g_host.embedW ||
        event->height != g_host.embedH)
        g_idle_add(
            [](gpointer) -> gboolean {
                ApplyPlace();
                return G_SOURCE_REMOVE;
            },
            nullptr);
    return FALSE;
}

gboolean OnPlugMapped(GtkWidget*, GdkEvent*, gpointer)
{
    ApplyPlace();
    return FALSE;
}

void Place(int x, int y, int w, int h)
{
    g_host.embedX = x;
    g_host.embedY = y;
    g_host.embedW = w;
    g_host.embedH = h;
    gtk_window_set_default_size(GTK_WINDOW(g_host.plug), w, h);
    gtk_window_resize(GTK_WINDOW(g_host.plug), w, h);
    ApplyPlace();
}

void Embed(const Fields& f)
{
    // A size past int's range would reach GTK as a negative one.
    host::movie::EmbedPlace place;
    if (!host::movie::DecodeEmbed(f, place)) {
        Send({"error", "embed needs a window, a position and a size"});
        return;
    }
    const unsigned long xid = place.window;
    const int x = place.x, y = place.y, w = place.width, h = place.height;
    if (!g_host.plug || g_host.embeddedIn != static_cast<unsigned long>(xid)) {
        if (!WindowExists(static_cast<unsigned long>(xid))) {
            Send({"error", "no window " + f[1]});
            return;
        }
        RemoveCover();
        if (g_host.plug)
            gtk_widget_destroy(g_host.plug);
        // Should this program end, the server paints the view's place in
        // the program's window black at once, whether or not that program
        // draws again. The desktop's own background is left alone.
        GdkDisplay* display = gdk_display_get_default();
        Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
        if (Window(xid) != DefaultRootWindow(xdisplay)) {
            gdk_x11_display_error_trap_push(display);
            XSetWindowBackground(xdisplay, Window(xid), BlackPixel(xdisplay, DefaultScreen(xdisplay)));
            gdk_x11_display_error_trap_pop_ignored(display);
        }
        g_host.plug = gtk_plug_new(Window(xid));
        g_host.embeddedIn = static_cast<unsigned long>(xid);
        g_signal_connect(g_host.plug, "delete-event", G_CALLBACK(OnPlugDelete), nullptr);
        g_signal_connect(g_host.plug, "destroy", G_CALLBACK(OnPlugDestroyed), nullptr);
        g_signal_connect(g_host.plug, "configure-event", G_CALLBACK(OnPlugConfigure), nullptr);
        g_signal_connect(g_host.plug, "map-event", G_CALLBACK(OnPlugMapped), nullptr);
        gtk_container_add(GTK_CONTAINER(g_host.plug), GTK_WIDGET(g_host.view));
        gtk_window_set_default_size(GTK_WINDOW(g_host.plug), int(w), int(h));
        gtk_widget_show_all(g_host.plug);
        gtk_widget_grab_focus(GTK_WIDGET(g_host.view));
        g_host.embedX = int(x);
        g_host.embedY = int(y);
        g_host.embedW = int(w);
        g_host.embedH = int(h);
        if (GdkFrameClock* clock = gtk_widget_get_frame_clock(g_host.plug))
            g_signal_connect(clock, "after-paint", G_CALLBACK(OnPlugPainted), nullptr);
        if (g_host.movieLoaded && g_host.pageLoaded)
            CoverUntilPainted(xid);
    }
    Place(int(x), int(y), int(w), int(h));
}

// ---- input from the view ----

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer)
{
    // In the desktop's pixels: what the programs' input rules measure.
    Send({"input", "motion", std::to_string(int(event->x_root)), std::to_string(int(event->y_root))});
    return FALSE;
}

gboolean OnButton(GtkWidget* widget, GdkEventButton* event, gpointer)
{
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE)
        return FALSE; // the double and triple clicks repeat a press
    if (event->type == GDK_BUTTON_PRESS) {
        gtk_widget_grab_focus(widget);
        GdkWindow* window = g_host.plug ? gtk_widget_get_window(g_host.plug) : nullptr;
        if (window)
            gdk_window_focus(window, event->time);
    }
    Send({"input", "button", event->type == GDK_BUTTON_PRESS ? "down" : "up", std::to_string(event->button)});
    return FALSE;
}

gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer)
{
    int delta = 0;
    if (event->direction == GDK_SCROLL_UP)
        delta = 1;
    else if (event->direction == GDK_SCROLL_DOWN)
        delta = -1;
    else if (event->direction == GDK_SCROLL_SMOOTH)
        delta = event->delta_y < 0 ? 1 : event->delta_y > 0 ? -1 : 0;
    if (delta != 0)
        Send({"input", "wheel", std::to_string(delta)});
    return FALSE;
}

gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer)
{
    Send({"input", "key", event->type == GDK_KEY_PRESS ? "down" : "up", std::to_string(event->keyval)});
    return FALSE;
}

gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer)
{
    return TRUE;
}

// ---- commands ----

// "load", or "preload" (ahead: held until "play").
void Load(const Fields& f, bool ahead)
{
    if (f.size() < 2 || f.size() > 3) {
        Send({"error", f[0] + " needs a path and its variables"});
        return;
    }
    // Only a regular file named by its own full path plays: never an address,
    // a folder or a relative name.
    const std::string real = RegularFile(f[1]);
    if (real.empty()) {
        Log("refused to load " + f[1]);
        Send({"error", "refused: " + f[1]});
        return;
    }
    g_host.loadedFiles.insert(real);
    if (g_host.movieFolder.empty())
        g_host.movieFolder = real.substr(0, real.find_last_of('/'));
    // The player clears its stage white until the movie's first frame names
    // its colour, which showed as a white flash before the first picture:
    // told the movie's own colour ahead, it clears with that from the start.
    std::vector<char> start(host::movie::kBackgroundBytes);
    FILE* file = std::fopen(real.c_str(), "rb");
    start.resize(file ? std::fread(start.data(), 1, start.size(), file) : 0);
    if (file)
        std::fclose(file);
    uint32_t rgb = 0;
    char background[8] = "";
    if (host::movie::ReadBackground(start.data(), start.size(), rgb))
        std::snprintf(background, sizeof background, "#%06x", unsigned(rgb));
    gchar* escaped = g_uri_escape_string(real.c_str(), "/", FALSE);
    const std::string url = std::string(kOrigin) + "file" + escaped;
    g_free(escaped);
    CallPage("return vmr4.load(url, parameters, {volume: volume, menu: menu, renderer: renderer, "
             "playerVersion: playerVersion, ahead: ahead, background: background});",
             Dictionary({{"url", g_variant_new_string(url.c_str())},
                         {"parameters", g_variant_new_string(f.size() > 2 ? f[2].c_str() : "")},
                         {"volume", g_variant_new_double(g_host.volume / 100.0)},
                         {"menu", g_variant_new_int32(g_host.menu ? 1 : 0)},
                         {"renderer", g_variant_new_string(g_host.renderer.c_str())},
                         {"playerVersion", g_variant_new_int32(kPlayerVersion)},
                         {"ahead", g_variant_new_int32(ahead ? 1 : 0)},
                         {"background", g_variant_new_string(background)}}));
    // No movie is known to make the player's code panic on demand: a test of
    // what the page makes of a panic has the player's log say one, as it
    // does on a panic, for the movie whose file is named by
    // VMR4_MOVIE_HOST_TEST_PANIC: at each of its loads, or at its first N
    // where the name ends in ":N".
    const char* hook = std::getenv("VMR4_MOVIE_HOST_TEST_PANIC");
    std::string panicking = hook != nullptr ? hook : "";
    long panics = -1;
    const std::size_t colon = panicking.find_last_of(':');
    if (colon != std::string::npos && ParseInt(panicking.substr(colon + 1), panics))
        panicking.resize(colon);
    static long panicked = 0;
    if (!panicking.empty() && real.substr(real.find_last_of('/') + 1) == panicking &&
        (panics < 0 || panicked++ < panics))
        CallPage("console.error('panicked at core/src/avm2/function.rs:1:1:\\n"
                 "internal error: entered unreachable code');",
                 nullptr);
}

// What a fresh page would need to show the last movie as it stands.
void Remember(const Fields& f)
{
    if (g_host.replaying)
        return;
    const std::string& name = f[0];
    if (name == "load" || name == "preload") {
        g_host.sinceLoad = {f};
        g_host.startedAgain = false;
    } else if (name == "play" || name == "resume" || name == "stop" || name == "pause") {
        if (!g_host.sinceLoad.empty())
            g_host.sinceLoad.push_back(f);
    } else if (name == "scale") {
        g_host.scaleLine = f;
    }
}

void Dispatch(const Fields& f)
{
    const std::string& name = f[0];
    if (name == "quit") {
        gtk_main_quit();
        return;
    }
    if (name == "embed") {
        Embed(f);
        return;
    }
    if (name == "visible") {
        g_host.shown = !(f.size() > 1 && f[1] == "0");
        ApplyPlace();
        return;
    }
    if (name == "menu") {
        g_host.menu = f.size() > 1 && f[1] == "1";
        return;
    }
    if (!g_host.pageLoaded) {
        g_host.waiting.push_back(f);
        return;
    }
    Remember(f);
    if (name == "load" || name == "preload") {
        Load(f, name == "preload");
        g_host.movieLoaded = true;
        // The last movie may still show until the page has taken it out.
        if (g_host.cover != 0)
            AskWhenPainted();
    } else if (name == "play" || name == "resume") {
        CallPage("vmr4.play();", nullptr);
    } else if (name == "stop" || name == "pause") {
        CallPage("vmr4.pause();", nullptr);
    } else if (name == "volume") {
        long level = 0;
        if (f.size() != 2 || !ParseInt(f[1], level)) {
            Send({"error", "volume needs a number"});
            return;
        }
        g_host.volume = level < 0 ? 0 : level > 100 ? 100 : int(level);
        CallPage("vmr4.volume(level);", Dictionary({{"level", g_variant_new_double(g_host.volume / 100.0)}}));
    } else if (name == "scale") {
        std::string mode = f.size() > 1 ? f[1] : "";
        for (char& c : mode)
            c = char(g_ascii_tolower(c));
        if (mode != "showall" && mode != "exactfit" && mode != "noscale") {
            Send({"error", "unknown scale mode " + (f.size() > 1 ? f[1] : "")});
            return;
        }
        CallPage("vmr4.scale(mode);", Dictionary({{"mode", g_variant_new_string(mode.c_str())}}));
    } else if (name == "call") {
        g_host.calls.push_back(f);
        StartNextCall();
    } else {
        Send({"error", "unknown command " + name});
    }
}

gboolean OnInput(gint fd, GIOCondition, gpointer)
{
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return G_SOURCE_CONTINUE;
    if (n <= 0) {
        // The program that started us has closed its end: nothing more to do.
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    g_host.input.Append(buffer, std::size_t(n));
    for (std::string line; g_host.input.Take(line);) {
        Fields fields;
        if (!host::movie::DecodeLine(line, fields) || fields[0].empty()) {
            Send({"error", "unreadable line"});
            continue;
        }
        Dispatch(fields);
    }
    return G_SOURCE_CONTINUE;
}

// ---- what the page says ----

gboolean LoadPage(gpointer);

// The player's code failed (it panics now and then on a busy machine, in a
// player on its way out as much as in the one playing) and every player of
// the page shares its state: none plays again in that page. Once for each
// load, a fresh page shows the last movie again, as it stood.
constexpr const char* kPlayerFailed = "the player failed: ";

bool StartPageAgain(const std::string& why)
{
    if (g_host.startedAgain || g_host.sinceLoad.empty())
        return false;
    g_host.startedAgain = true;
    Log(why + "; the page starts again for the last movie");
    g_host.pageLoaded = false;
    g_host.again = g_host.sinceLoad;
    if (!g_host.scaleLine.empty())
        g_host.again.insert(g_host.again.begin(), g_host.scaleLine);
    LoadPage(nullptr);
    return true;
}

void OnPageMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer)
{
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_array(value))
        return;
    Fields fields;
    JSCValue* length = jsc_value_object_get_property(value, "length");
    const int32_t count = jsc_value_to_int32(length);
    g_object_unref(length);
    for (int32_t i = 0; i < count; ++i) {
        JSCValue* item = jsc_value_object_get_property_at_index(value, guint(i));
        gchar* text = jsc_value_to_string(item);
        fields.push_back(text ? text : "");
        g_free(text);
        g_object_unref(item);
    }
    if (fields.empty())
        return;
    // A page on its way out (started again) still says what its end does to
    // its player: nothing of it counts.
    if (!g_host.pageLoaded && fields[0] != "loaded" && fields[0] != "console")
        return;
    if (fields[0] == "loaded") {
        if (g_host.pageLoaded)
            return;
        g_host.pageLoaded = true;
        // A fresh page has nothing of the last one.
        ArmCover();
        if (!g_host.readyTold) {
            g_host.readyTold = true;
            Send({"ready", std::to_string(kPlayerVersion)});
        }
        std::vector<Fields> again;
        again.swap(g_host.again);
        g_host.replaying = true;
        for (const Fields& f : again)
            Dispatch(f);
        g_host.replaying = false;
        std::deque<Fields> waiting;
        waiting.swap(g_host.waiting);
        for (const Fields& f : waiting)
            Dispatch(f);
    } else if (fields[0] == "console") {
        Log("page: " + (fields.size() > 1 ? fields[1] : ""));
    } else if (fields[0] == "painted") {
        if (fields.size() > 1 && fields[1] == std::to_string(g_host.coverToken))
            ArmCover();
    } else if (fields[0] == "error" && fields.size() > 1 && fields[1].rfind(kPlayerFailed, 0) == 0 &&
               StartPageAgain(fields[1])) {
        // Told only if the fresh page fails the movie too.
    } else if (fields[0] == "fscommand" || fields[0] == "picture" || fields[0] == "held" ||
               fields[0] == "playing" || fields[0] == "error") {
        Send(fields);
    }
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer)
{
    Send(
        {"error", std::string("the player page does not load: ") + (uri ? uri : "") + ": " + error->message});
    return FALSE;
}

void OnWebProcessGone(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer)
{
    Send({"error", reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "the player ran out of memory"
                                                                      : "the player stopped"});
    gtk_main_quit();
}

// The player's page, loaded at once; a test of a slow machine delays it by
// VMR4_MOVIE_HOST_TEST_SLOW_MS milliseconds, and with it everything the host
// says.
gboolean LoadPage(gpointer)
{
    webkit_web_view_load_uri(g_host.view, kPageUri);
    return G_SOURCE_REMOVE;
}

void LoadPageSoon()
{
    const char* slow = std::getenv("VMR4_MOVIE_HOST_TEST_SLOW_MS");
    const long ms = slow != nullptr ? std::strtol(slow, nullptr, 10) : 0;
    if (ms > 0)
        g_timeout_add(guint(ms), LoadPage, nullptr);
    else
        LoadPage(nullptr);
}

// The window we are embedded in belongs to another program, which destroys
// it, and with it our plug, when it pleases: GDK's warning about that is no
// fault of ours and becomes one plain line. Everything else GLib, GDK and
// WebKit say goes out as before.
GLogWriterOutput OnLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data)
{
    const char* domain = nullptr;
    const char* message = nullptr;
    for (gsize i = 0; i < count; ++i) {
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0)
            domain = static_cast<const char*>(fields[i].value);
        else if (std::strcmp(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0)
            message = static_cast<const char*>(fields[i].value);
    }
    if (domain && std::strcmp(domain, "Gdk") == 0 && message &&
        std::strstr(message, "unexpectedly destroyed")) {
        Log("the window it played in is gone");
        return G_LOG_WRITER_HANDLED;
    }
    return g_log_writer_default(level, fields, count, data);
}

// How the web process runs the player, told to JavaScriptCore through the
// environment that WebKit's processes inherit from the host, so it is set
// before WebKit starts any; a value already in the environment wins.
//
// The player is one WebAssembly module of some 13 000 functions, compiled
// as it streams in. Left to itself the web process compiles it on a thread
// per core, and compiles the functions a movie runs often a second time
// with its optimising compiler; every thread and every optimised function
// leaves memory behind that the process keeps for its life. One compiler
// thread and the quick compiler alone (one marking thread for the
// collector, one for the page's own script) keep some 10 to 40 MB of that
// out and start a movie as soon: the optimising compiler's work on one
// thread held the epilogue's first picture back by seconds, and the
// in-place interpreter alone, smaller still, by half a minute.
void KeepPlayerSmall()
{
    setenv("JSC_useOMGJIT", "0", 0);
    setenv("JSC_numberOfWasmCompilerThreads", "1", 0);
    setenv("JSC_numberOfGCMarkers", "1", 0);
    setenv("JSC_numberOfDFGCompilerThreads", "1", 0);
}

// A process ends only once each of its threads has, and the graphics
// driver's shader cache writes on a thread at the lowest priority, which a
// busy machine runs so seldom that a host ended at once, by a kill or its
// quit signal, went on for seconds, ten and more, waiting for that thread
// to end. The cache only spares compiling again, on a later start, the few
// shaders the view uses, so it is left off, in WebKit's processes too (the
// host ends those with itself); a value already in the environment wins.
void KeepEndingPrompt()
{
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
}

} // namespace

int main(int argc, char** argv)
{
    // No accessibility bus: nobody reads this view, and looking for the bus
    // costs seconds where there is none.
    setenv("NO_AT_BRIDGE", "1", 1);
    KeepPlayerSmall();
    KeepEndingPrompt();
    signal(SIGPIPE, SIG_IGN);
    // A group of its own, made before WebKit starts anything, so that a quit
    // signal can end everything the host started at once.
    g_ownGroup = getpgrp() != getpid() && setpgid(0, 0) == 0;
    HandleQuitSignals();

    g_host.ruffleFolder = ProgramFolder() + "/ruffle";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--ruffle" && i + 1 < argc) {
            g_host.ruffleFolder = argv[++i];
        } else if (argument == "--renderer" && i + 1 < argc) {
            g_host.renderer = std::string(argv[++i]) == "webgl" ? "webgl" : "canvas";
        } else {
            std::fprintf(stderr, "usage: movie-host [--ruffle <folder>] [--renderer canvas|webgl]\n");
            return 2;
        }
    }

    // Embedding into a foreign window is an X11 matter.
    gdk_set_allowed_backends("x11");
    g_log_set_writer_func(OnLog, nullptr, nullptr);
    if (!gtk_init_check(nullptr, nullptr)) {
        Send({"error", "no X display"});
        return 1;
    }

    // Until the player draws its first picture (seconds on a slow machine)
    // the view shows what lies under it: the plug's window, which the
    // desktop's theme would paint light over the whole game area. Black, as
    // the movie's own background is.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "window { background-color: #000000; background-image: none; }", -1,
                                    nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);

    // The window we are embedded in belongs to another program, which may
    // destroy it at any moment; what we then ask of it fails, harmlessly.
    // Without this trap such an error ends the program.
    gdk_x11_display_error_trap_push(gdk_display_get_default());

    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // Without a language the player refuses to start.
    const gchar* languages[] = {"en-US", nullptr};
    webkit_web_context_set_preferred_languages(context, languages);
    webkit_web_context_register_uri_scheme(context, kScheme, OnSchemeRequest, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, "vmr4");
    g_signal_connect(content, "script-message-received::vmr4", G_CALLBACK(OnPageMessage), nullptr);

    g_host.view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    g_object_ref_sink(g_host.view);
    WebKitSettings* settings = webkit_web_view_get_settings(g_host.view);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_enable_webgl(settings, g_host.renderer == "webgl");
    webkit_settings_set_enable_webaudio(settings, TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    // One page that plays one movie: no storage, no media elements or
    // streams, no site fixes, nothing to scroll.
    webkit_settings_set_enable_html5_local_storage(settings, FALSE);
    webkit_settings_set_enable_html5_database(settings, FALSE);
    webkit_settings_set_enable_mediasource(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, FALSE);
    webkit_settings_set_enable_webrtc(settings, FALSE);
    webkit_settings_set_enable_encrypted_media(settings, FALSE);
    webkit_settings_set_enable_site_specific_quirks(settings, FALSE);
    webkit_settings_set_enable_smooth_scrolling(settings, FALSE);
    const GdkRGBA black = {0, 0, 0, 1};
    webkit_web_view_set_background_color(g_host.view, &black);
    g_signal_connect_after(g_host.view, "draw", G_CALLBACK(OnViewDrawn), nullptr);

    g_signal_connect(g_host.view, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
    g_signal_connect(g_host.view, "context-menu", G_CALLBACK(OnContextMenu), nullptr);
    g_signal_connect(g_host.view, "load-failed", G_CALLBACK(OnLoadFailed), nullptr);
    g_signal_connect(g_host.view, "web-process-terminated", G_CALLBACK(OnWebProcessGone), nullptr);
    g_signal_connect(g_host.view, "motion-notify-event", G_CALLBACK(OnMotion), nullptr);
    g_signal_connect(g_host.view, "button-press-event", G_CALLBACK(OnButton), nullptr);
    g_signal_connect(g_host.view, "button-release-event", G_CALLBACK(OnButton), nullptr);
    g_signal_connect(g_host.view, "scroll-event", G_CALLBACK(OnScroll), nullptr);
    g_signal_connect(g_host.view, "key-press-event", G_CALLBACK(OnKey), nullptr);
    g_signal_connect(g_host.view, "key-release-event", G_CALLBACK(OnKey), nullptr);

    g_unix_fd_add(STDIN_FILENO, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), OnInput, nullptr);
    Send({"starting"});
    LoadPageSoon();
    gtk_main();
    EndHelpers();
    return 0;
}
