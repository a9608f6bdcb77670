// The movie host through its client, on an X server of the test's own: the
// host plays real movies with Ruffle in a window made here, and the test
// reads the picture back from the server.

#include "host/movie/movie.h"
#include "host/movie/movie_host_client.h"
#include "host/movie/movie_protocol.h"
#include "tests/movie_test_support.h"
#include "tools/swf_writer/swf_writer.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using host::movie::HostMessage;
using host::movie::MovieHostClient;
using movie_test::PrivateDisplay;
using movie_test::TempFolder;

// Generous: WebKit compiles Ruffle's 14 MB module on every start, and the
// test machines are often busy.
constexpr int kReadyMs = 60000;
constexpr int kPictureMs = 90000;
// How long an answer to a command may take on a loaded machine: every wait
// ends as soon as its message comes, so only a failing test waits this long.
constexpr int kAnswerMs = 30000;
constexpr double kAnswerSeconds = kAnswerMs / 1000.0;

// A still movie of one colour all over its stage, so that the stage's box is
// what the screen shows in that colour; its first frame says "shown" with
// the tag.
std::string StageOf(swf::Rgb colour, int width, int height, const std::string& tag = "")
{
    swf::MovieWriter movie(6, width, height, 12);
    movie.SetBackground(colour);
    movie.Place(movie.DefineRectangle(width, height, colour), 1, 0, 0);
    movie.Do(swf::Actions().Command("shown", tag).Stop());
    movie.ShowFrame();
    return movie.Finish();
}

std::string RedStage(int width, int height)
{
    return StageOf({220, 30, 30}, width, height);
}

// Starts a host of the test's own with its error output, where it writes
// what the page's console says, going to the file.
bool StartLogged(MovieHostClient& host, const std::string& log, std::string* error)
{
    const int saved = dup(2);
    const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 2);
    close(file);
    const bool started = host.Start(error);
    dup2(saved, 2);
    close(saved);
    return started;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One X server and one host for the suite: a host starts in seconds (WebKit
// compiles Ruffle's 14 MB module each time), a movie in a fraction of one.
// Each test plays in a window of its own.
class MovieHostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_display = new PrivateDisplay();
        s_client = new MovieHostClient();
        if (!s_display->Ok() || !host::movie::IsPlayerAvailable())
            return;
        std::string error;
        if (s_client->Start(&error))
            s_ready = s_client->WaitReady(kReadyMs, &s_version, &error);
        if (!s_ready)
            s_error = error;
    }
    static void TearDownTestSuite()
    {
        delete s_client;
        delete s_display;
        s_client = nullptr;
        s_display = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(display.Ok()) << "Xvfb did not start";
        ASSERT_TRUE(host::movie::IsPlayerAvailable())
            << "the movie player is missing: " << host::movie::MissingPlayerParts();
        ASSERT_TRUE(s_ready) << s_error;
        EXPECT_EQ(s_version, std::to_string(host::movie::kPlayerVersion));
        ASSERT_TRUE(client.IsRunning());
        // What the last test's movie said is not this test's.
        HostMessage old;
        while (client.Next(old, 0)) {
        }
    }

    void TearDown() override
    {
        // What the host said in a failed case tells why it failed (a
        // player's error, say, where a picture was awaited).
        if (HasFailure()) {
            std::string said;
            for (const HostMessage& message : seen) {
                for (const std::string& field : message)
                    said += field + " ";
                said += "| ";
            }
            std::fprintf(stderr, "the host said: %s\n", said.c_str());
        }
        // The shared host's movie plays on after its case (a looping one
        // says its commands again and again): stop it, and take what it said
        // before the stop, up to the answer of a call sent after it, so that
        // none of it reaches the next case.
        if (client.IsRunning() && client.Send({"stop"})) {
            client.Call("NoSuchMethod", {});
            HostMessage old;
            while (client.Next(old, 0)) {
            }
        }
        if (m_window) {
            XDestroyWindow(display.X(), m_window);
            XSync(display.X(), False);
        }
    }

    Window CreateWindow(int width, int height)
    {
        m_window = display.CreateWindow(0, 0, width, height);
        return m_window;
    }

    // The next message called name, within the time; the others seen on the
    // way are kept in seen.
    bool WaitFor(const std::string& name, HostMessage* found, int timeoutMs)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            HostMessage message;
            if (left.count() < 0 || !client.Next(message, int(left.count())))
                return false;
            seen.push_back(message);
            if (message[0] == name) {
                if (found)
                    *found = message;
                return true;
            }
        }
    }

    // The movie's command called command, within the time. A command a
    // previous test's movie sent late (its "shown", say) is passed over.
    bool WaitForCommand(const std::string& command, HostMessage* found, int timeoutMs)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        HostMessage message;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() < 0 || !WaitFor("fscommand", &message, int(left.count())))
                return false;
            if (message.size() > 1 && message[1] == command) {
                if (found)
                    *found = message;
                return true;
            }
        }
    }

    static PrivateDisplay* s_display;
    static MovieHostClient* s_client;
    static bool s_ready;
    static std::string s_version;
    static std::string s_error;

    PrivateDisplay& display = *s_display;
    MovieHostClient& client = *s_client;
    TempFolder folder;
    std::vector<HostMessage> seen;

private:
    Window m_window = 0;
};

PrivateDisplay* MovieHostTest::s_display = nullptr;
MovieHostClient* MovieHostTest::s_client = nullptr;
bool MovieHostTest::s_ready = false;
std::string MovieHostTest::s_version;
std::string MovieHostTest::s_error;

TEST_F(MovieHostTest, AMoviePlaysInTheWindowItIsEmbeddedIn)
{
    const Window window = CreateWindow(640, 480);
    ASSERT_TRUE(client.Embed(window, 20, 40, 400, 300));
    // Its start variables reach the movie: it sends one of them back.
    swf::MovieWriter echo(6, 400, 300, 24);
    echo.SetBackground({0, 0, 0});
    const uint16_t box = echo.DefineRectangle(80, 60, {220, 30, 30});
    echo.Place(box, 1, 0, 120);
    echo.Do(swf::Actions().Push("FSCommand:echo").Push("greeting").GetVariable().CommandFromStack());
    echo.ShowFrame();
    for (int step = 1; step < 24; ++step) {
        echo.Move(1, 320 * step / 23, 120);
        echo.ShowFrame();
    }
    ASSERT_TRUE(client.Load(folder.Write("echo.swf", echo.Finish()), "greeting=h%C3%A9llo%20there&other=1"));

    HostMessage message;
    ASSERT_TRUE(WaitFor("picture", nullptr, kPictureMs));
    ASSERT_TRUE(WaitForCommand("echo", &message, kAnswerMs));
    EXPECT_EQ(message, (HostMessage{"fscommand", "echo", "h\xC3\xA9llo there"}));
    bool playing = false;
    for (const HostMessage& m : seen)
        playing = playing || m == HostMessage{"playing", "1"};
    EXPECT_TRUE(playing || WaitFor("playing", nullptr, kAnswerMs));

    // The box moves inside the view's rectangle and nowhere else.
    PrivateDisplay::Box first, later;
    ASSERT_TRUE(movie_test::WaitUntil(
        [&] {
            first = display.Find(window, PrivateDisplay::Red);
            return !first.Empty();
        },
        kAnswerSeconds));
    ASSERT_TRUE(movie_test::WaitUntil(
        [&] {
            later = display.Find(window, PrivateDisplay::Red);
            return !later.Empty() && later.left != first.left;
        },
        kAnswerSeconds));
    for (const auto& b : {first, later}) {
        EXPECT_GE(b.left, 20);
        EXPECT_GE(b.top, 40);
        EXPECT_LE(b.right, 20 + 400 - 1);
        EXPECT_LE(b.bottom, 40 + 300 - 1);
        EXPECT_NEAR(b.Width(), 80, 2);
        EXPECT_NEAR(b.Height(), 60, 2);
    }

    // Stopped, it stays where it is.
    ASSERT_TRUE(client.Send({"stop"}));
    ASSERT_TRUE(WaitFor("playing", &message, kAnswerMs));
    EXPECT_EQ(message[1], "0");
    // The view may still show frames drawn before the stop: wait until the
    // box holds still for a while (a playing box moves every frame), then
    // check that it stays.
    PrivateDisplay::Box stopped = display.Find(window, PrivateDisplay::Red);
    auto stillSince = std::chrono::steady_clock::now();
    const bool still = movie_test::WaitUntil(
        [&] {
            const PrivateDisplay::Box now = display.Find(window, PrivateDisplay::Red);
            if (now.left != stopped.left) {
                stopped = now;
                stillSince = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - stillSince > std::chrono::milliseconds(600);
        },
        kAnswerSeconds);
    EXPECT_TRUE(still) << "the stopped movie kept moving";
    ASSERT_TRUE(client.Send({"play"}));
    ASSERT_TRUE(WaitFor("playing", &message, kAnswerMs));
    EXPECT_EQ(message[1], "1");
}

// The page draws again only what changed between two frames: a box moving
// past a shape that stays and then under a translucent band leaves no trail,
// and the band is never blended twice where the box did not pass.
TEST_F(MovieHostTest, WhatMovesIsDrawnAgainAndNothingElse)
{
    const Window window = CreateWindow(400, 300);
    ASSERT_TRUE(client.Embed(window, 0, 0, 400, 300));
    swf::MovieWriter movie(6, 400, 300, 24);
    movie.SetBackground({0, 0, 0});
    movie.Place(movie.DefineRectangle(60, 200, {30, 30, 220}), 1, 170, 50);
    movie.Place(movie.DefineRectangle(80, 60, {220, 30, 30}), 2, 0, 40);
    movie.Place(movie.DefineRectangle(200, 40, {255, 255, 255}), 3, 200, 80);
    movie.MoveFaded(3, 200, 80, 0.5);
    movie.ShowFrame();
    for (int step = 1; step < 48; ++step) {
        movie.Move(2, 320 * step / 47, 40);
        movie.ShowFrame();
    }
    ASSERT_TRUE(client.Load(folder.Write("moving.swf", movie.Finish()), ""));
    ASSERT_TRUE(WaitFor("picture", nullptr, kPictureMs));

    // The band alone is grey (white at half over black); blended twice it
    // would be light grey.
    const auto lightGrey = [](int r, int g, int b) {
        return r > 165 && g > 165 && b > 165 && r < 240 && g < 240 && b < 240;
    };
    const auto blue = [](int r, int g, int b) { return b > 160 && r < 90 && g < 90; };
    std::set<int> places;
    PrivateDisplay::Box firstBlue;
    ASSERT_TRUE(movie_test::WaitUntil(
        [&] {
            const PrivateDisplay::Box red = display.Find(window, PrivateDisplay::Red);
            if (red.Empty())
                return false;
            // The box shows red (pink under the band) as large as it is,
            // wherever it has been.
            EXPECT_NEAR(red.Width(), 80, 3) << "at " << red.left;
            EXPECT_LE(red.Height(), 62) << "at " << red.left;
            EXPECT_TRUE(display.Find(window, lightGrey).Empty())
                << "the band blended twice, box at " << red.left;
            const PrivateDisplay::Box still = display.Find(window, blue);
            if (firstBlue.Empty())
                firstBlue = still;
            EXPECT_EQ(still.left, firstBlue.left);
            EXPECT_EQ(still.right, firstBlue.right);
            EXPECT_EQ(still.bottom, firstBlue.bottom);
            places.insert(red.left);
            return places.size() >= 12 || HasFailure();
        },
        kAnswerSeconds * 2));
    EXPECT_FALSE(firstBlue.Empty());
}

// Ruffle keeps the scale it loads with; the page shapes the player instead,
// so every mode shows at once and without a reload.
TEST_F(MovieHostTest, TheScaleModesShapeTheMovieAsTheyShould)
{
    const Window window = CreateWindow(600, 400);
    ASSERT_TRUE(client.Embed(window, 0, 0, 600, 400));
    ASSERT_TRUE(client.Load(folder.Write("stage.swf", RedStage(200, 200)), ""));
    ASSERT_TRUE(WaitFor("picture", nullptr, kPictureMs));
    const struct
    {
        const char* mode;
        PrivateDisplay::Box box;
    } cases[] = {
        {"showall", {100, 0, 499, 399}},   // the movie's square, as high as the view, centred
        {"exactfit", {0, 0, 599, 399}},    // the whole view
        {"noscale", {200, 100, 399, 299}}, // its own size, centred
        {"SHOWALL", {100, 0, 499, 399}},   // the mode's name in any case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(client.Send({"scale", c.mode}));
        PrivateDisplay::Box box;
        const bool shaped = movie_test::WaitUntil(
            [&] {
                box = display.Find(window, PrivateDisplay::Red);
                return std::abs(box.left - c.box.left) <= 2 && std::abs(box.right - c.box.right) <= 2 &&
                       std::abs(box.top - c.box.top) <= 2 && std::abs(box.bottom - c.box.bottom) <= 2;
            },
            kAnswerSeconds);
        EXPECT_TRUE(shaped) << box.left << "," << box.top << " " << box.right << "," << box.bottom;
    }
    ASSERT_TRUE(client.Send({"scale", "fill"}));
    HostMessage message;
    ASSERT_TRUE(WaitFor("error", &message, kAnswerMs));
    EXPECT_NE(message[1].find("fill"), std::string::npos);
}

TEST_F(MovieHostTest, OnlyRegularFilesNamedByTheirPathAreLoaded)
{
    const std::string movie = folder.Write("stage.swf", RedStage(100, 100));
    for (const std::string& path :
         {std::string("http://127.0.0.1:1/stage.swf"), std::string("file://") + movie, folder.Path(),
          std::string("stage.swf"), folder.Path() + "/missing.swf", std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(client.Load(path, ""));
        HostMessage message;
        ASSERT_TRUE(WaitFor("error", &message, kAnswerMs));
        EXPECT_EQ(message, (HostMessage{"error", "refused: " + path}));
    }
}

TEST_F(MovieHostTest, AFileThatIsNoMovieIsAnError)
{
    const Window window = CreateWindow(320, 240);
    ASSERT_TRUE(client.Embed(window, 0, 0, 320, 240));
    ASSERT_TRUE(client.Load(folder.Write("notes.swf", std::string(4000, 'x')), ""));
    HostMessage message;
    ASSERT_TRUE(WaitFor("error", &message, kPictureMs));
    // The last case's movie may show until the view paints again.
    EXPECT_TRUE(movie_test::WaitUntil([&] { return display.Find(window, PrivateDisplay::Red).Empty(); },
                                      kAnswerSeconds));
    // The host goes on: a movie after it plays.
    ASSERT_TRUE(client.Load(folder.Write("stage.swf", RedStage(100, 100)), ""));
    EXPECT_TRUE(WaitFor("picture", nullptr, kPictureMs));
}

TEST_F(MovieHostTest, AMethodNobodyAnswersGivesEmptyTextInTime)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Call("NoSuchMethod", {"a", "b"}), "");
    const Window window = CreateWindow(320, 240);
    ASSERT_TRUE(client.Embed(window, 0, 0, 320, 240));
    ASSERT_TRUE(client.Load(folder.Write("stage.swf", RedStage(100, 100)), ""));
    ASSERT_TRUE(WaitFor("picture", nullptr, kPictureMs));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Call("GetVariable", {"x"}), "");
    // The call gives up at its 2.5 s limit whether or not the host answers;
    // a loaded machine may take a little longer to come back from the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2500 + 1500));
    (void)start;
    EXPECT_TRUE(client.IsRunning());
}

// The view's input goes to the program, in the desktop's pixels.
TEST_F(MovieHostTest, InputOnTheViewIsForwarded)
{
    const Window window = CreateWindow(400, 300);
    ASSERT_TRUE(client.Embed(window, 50, 50, 300, 200));
    ASSERT_TRUE(client.Load(folder.Write("stage.swf", RedStage(100, 100)), ""));
    ASSERT_TRUE(WaitFor("picture", nullptr, kPictureMs));
    ::Display* x = display.X();
    XTestFakeMotionEvent(x, 0, 120, 130, CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XTestFakeButtonEvent(x, 4, True, CurrentTime);
    XTestFakeButtonEvent(x, 4, False, CurrentTime);
    const KeyCode key = XKeysymToKeycode(x, XK_a);
    XTestFakeKeyEvent(x, key, True, CurrentTime);
    XTestFakeKeyEvent(x, key, False, CurrentTime);
    XSync(x, False);
    const std::vector<HostMessage> expected = {
        {"input", "motion", "120", "130"},
        {"input", "button", "down", "1"},
        {"input", "button", "up", "1"},
        {"input", "wheel", "1"},
        {"input", "key", "down", std::to_string(XK_a)},
        {"input", "key", "up", std::to_string(XK_a)},
    };
    for (const HostMessage& want : expected) {
        bool found = false;
        for (const HostMessage& m : seen)
            found = found || m == want;
        while (!found) {
            HostMessage m;
            if (!WaitFor("input", &m, kAnswerMs))
                break;
            found = m == want;
        }
        EXPECT_TRUE(found) << want[1] << " " << (want.size() > 2 ? want[2] : "");
    }
}

// A test server on this machine: a movie that loads from it and sends the
// browser to it must not reach it.
TEST_F(MovieHostTest, MoviesReachNoNetwork)
{
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 8), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    swf::MovieWriter movie(6, 200, 200, 12);
    movie.SetBackground({220, 30, 30});
    movie.Do(swf::Actions()
                 .GetUrl(base + "/level.swf", "_level1")
                 .GetUrl(base + "/page.html", "_blank")
                 .GetUrl(base + "/self.html", "")
                 .Command("done", "")
                 .Stop());
    movie.ShowFrame();
    const Window window = CreateWindow(200, 200);
    ASSERT_TRUE(client.Embed(window, 0, 0, 200, 200));
    ASSERT_TRUE(client.Load(folder.Write("net.swf", movie.Finish()), ""));
    HostMessage message;
    ASSERT_TRUE(WaitForCommand("done", &message, kPictureMs));
    pollfd p = {server, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 3000), 0) << "the movie reached the test server";
    close(server);
    EXPECT_TRUE(client.IsRunning());
}

// A baseline JPEG file of one colour.
std::string FlatJpeg(int width, int height, swf::Rgb colour)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(std::size_t(width) * 3);
    for (int x = 0; x < width; ++x) {
        row[std::size_t(x) * 3] = colour.r;
        row[std::size_t(x) * 3 + 1] = colour.g;
        row[std::size_t(x) * 3 + 2] = colour.b;
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    free(buffer);
    return bytes;
}

bool Green(int r, int g, int b)
{
    return g > 150 && r < 100 && b < 100;
}

// What each kind of movie shows in this player, each a green picture on a
// black stage: the README's list of what plays and what does not rests on
// it, and a new player that changes it fails here first.
TEST_F(MovieHostTest, WhatEachKindOfMovieShows)
{
    constexpr int kStage = 200;
    const swf::Rgb green = {30, 200, 60};
    const std::vector<swf::Rgb> flat(std::size_t(kStage) * kStage, green);
    auto stage = [] {
        swf::MovieWriter movie(8, kStage, kStage, 12);
        movie.SetBackground({0, 0, 0});
        return movie;
    };
    const struct
    {
        const char* kind;
        std::function<std::string()> make;
        bool shows;
    } kinds[] = {
        {"shapes in a compressed file",
         [&] {
             swf::MovieWriter movie = stage();
             movie.Place(movie.DefineRectangle(kStage, kStage, green), 1, 0, 0);
             movie.ShowFrame();
             return movie.FinishCompressed();
         },
         true},
        {"a small JPEG bitmap",
         [&] {
             swf::MovieWriter movie = stage();
             const uint16_t bitmap = movie.DefineJpegBitmap(FlatJpeg(kStage, kStage, green));
             movie.Place(movie.DefineBitmapRectangle(bitmap, kStage, kStage), 1, 0, 0);
             movie.ShowFrame();
             return movie.Finish();
         },
         true},
        {"a large JPEG bitmap",
         [&] {
             swf::MovieWriter movie = stage();
             const uint16_t bitmap = movie.DefineJpegBitmap(FlatJpeg(2800, 2100, green));
             const uint16_t shape = movie.DefineBitmapRectangle(bitmap, 2800, 2100);
             movie.Place(shape, 1, 0, 0);
             movie.ShowFrame();
             return movie.Finish();
         },
         true},
        {"a lossless bitmap",
         [&] {
             swf::MovieWriter movie = stage();
             const uint16_t bitmap = movie.DefineLosslessBitmap(kStage, kStage, flat);
             movie.Place(movie.DefineBitmapRectangle(bitmap, kStage, kStage), 1, 0, 0);
             movie.ShowFrame();
             return movie.Finish();
         },
         true},
        {"a video stream",
         [&] {
             swf::MovieWriter movie = stage();
             const uint16_t video = movie.DefineVideo(4, kStage, kStage);
             movie.Place(video, 1, 0, 0);
             for (int frame = 0; frame < 4; ++frame) {
                 movie.VideoFrame(video, frame, kStage, kStage, flat);
                 if (frame > 0)
                     movie.ShowVideoFrame(1, frame);
                 movie.ShowFrame();
             }
             return movie.Finish();
         },
         // Nothing of this writer's stream shows, the stage only (video
         // from other tools, screen video and H.263, has played).
         false},
    };
    int number = 0;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        // Each in a window of its own, once the movie's first picture is on
        // screen (or the player said it cannot play it).
        const Window window = display.CreateWindow(0, 0, kStage, kStage);
        ASSERT_TRUE(client.Embed(window, 0, 0, kStage, kStage));
        seen.clear();
        ASSERT_TRUE(client.Load(folder.Write("kind" + std::to_string(++number) + ".swf", kind.make()), ""));
        bool answered = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPictureMs);
        while (!answered && std::chrono::steady_clock::now() < until) {
            HostMessage message;
            if (client.Next(message, 1000))
                answered = message[0] == "picture" || message[0] == "error";
        }
        ASSERT_TRUE(answered);
        const bool shown = movie_test::WaitUntil([&] { return !display.Find(window, Green).Empty(); }, 10);
        EXPECT_EQ(shown, kind.shows);
        XDestroyWindow(display.X(), window);
        XSync(display.X(), False);
    }
}

// Loads that cross: each movie is loaded before the player of the one before
// it is built (building one takes the page a while), round after round.
// Only the last of each round shows, and nothing fails on the way: not the
// page's script, and not the movie. (The player's own code has panicked here,
// rarely, on a busy machine; the host then shows the last movie in a fresh
// page, as the case above shows.)
TEST_F(MovieHostTest, CrossingLoadsShowTheLastMovieWithoutAFault)
{
    constexpr int kRounds = 6;
    constexpr int kCrossing = 4;
    const std::string log = folder.Path() + "/host.txt";
    MovieHostClient host;
    std::string error, version;
    ASSERT_TRUE(StartLogged(host, log, &error)) << error;
    ASSERT_TRUE(host.WaitReady(kReadyMs, &version, &error)) << error << ReadFile(log);
    const Window window = CreateWindow(200, 200);
    ASSERT_TRUE(host.Embed(window, 0, 0, 200, 200));
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Green ones first, the last red.
        std::string last;
        for (int i = 0; i < kCrossing; ++i) {
            last = std::to_string(round) + "-" + std::to_string(i);
            const bool isLast = i == kCrossing - 1;
            const swf::Rgb colour = isLast ? swf::Rgb{220, 30, 30} : swf::Rgb{30, 200, 60};
            ASSERT_TRUE(
                host.Load(folder.Write("cross" + last + ".swf", StageOf(colour, 200, 200, last)), ""));
        }
        seen.clear();
        bool picture = false, shown = false;
        ASSERT_TRUE(movie_test::WaitUntil(
            [&] {
                HostMessage message;
                while (host.Next(message, 0)) {
                    seen.push_back(message);
                    picture = picture || message[0] == "picture";
                    shown = shown || message == HostMessage{"fscommand", "shown", last};
                }
                return picture && shown;
            },
            kPictureMs / 1000.0))
            << "the last movie never showed";
        for (const HostMessage& message : seen) {
            EXPECT_NE(message[0], "error") << message.back();
            if (message.size() > 2 && message[0] == "fscommand") {
                EXPECT_EQ(message[2], last) << "a movie loaded before the last one ran";
            }
        }
        EXPECT_TRUE(movie_test::WaitUntil([&] { return !display.Find(window, PrivateDisplay::Red).Empty(); },
                                          kAnswerSeconds))
            << "the last movie shows in its window";
        EXPECT_TRUE(display.Find(window, Green).Empty()) << "a movie loaded before the last one shows";
    }
    host.Quit();
    const std::string said = ReadFile(log);
    EXPECT_EQ(said.find("TypeError"), std::string::npos) << said;
    if (said.find("panicked at") != std::string::npos)
        std::printf("the player panicked; the host started its page again\n");
}

// The player's code can panic (its script engine has, on movies crossing in
// the page, on a busy machine): the player tells only its log, and no player
// of that page plays again. The host starts the page afresh, once, for the
// last movie as it stood: one that panics again is an error of that movie,
// told with the panic's words, its view black and no picture told of it; one
// that does not shows, and nothing of the failure reaches the program.
TEST_F(MovieHostTest, APanicOfThePlayersCodeStartsThePageAgainAndASecondIsAnErrorOfTheMovie)
{
    struct Case
    {
        const char* name;
        const char* hook;
        bool shows;
    };
    for (const Case& c : {Case{"every load panics", "panics.swf", false},
                          Case{"only the first load panics", "panics.swf:1", true}}) {
        SCOPED_TRACE(c.name);
        const std::string log = folder.Path() + "/panic.txt";
        setenv("VMR4_MOVIE_HOST_TEST_PANIC", c.hook, 1);
        MovieHostClient host;
        std::string error, version;
        const bool started = StartLogged(host, log, &error);
        unsetenv("VMR4_MOVIE_HOST_TEST_PANIC");
        ASSERT_TRUE(started) << error;
        ASSERT_TRUE(host.WaitReady(kReadyMs, &version, &error)) << error;
        const Window window = CreateWindow(200, 200);
        ASSERT_TRUE(host.Embed(window, 0, 0, 200, 200));
        // Loaded ahead and started: the fresh page is told both.
        seen.clear();
        ASSERT_TRUE(host.LoadAhead(folder.Write("panics.swf", RedStage(200, 200)), ""));
        ASSERT_TRUE(host.Play());
        HostMessage ended;
        ASSERT_TRUE(movie_test::WaitUntil(
            [&] {
                HostMessage message;
                while (ended.empty() && host.Next(message, 0)) {
                    seen.push_back(message);
                    if (message[0] == "error" || message[0] == "picture")
                        ended = message;
                }
                return !ended.empty();
            },
            kPictureMs / 1000.0))
            << "neither a picture nor the panic was told" << ReadFile(log);
        EXPECT_EQ(ended[0], c.shows ? "picture" : "error") << ended.back();
        if (!c.shows) {
            ASSERT_EQ(ended.size(), 2u);
            EXPECT_EQ(ended[1].rfind("the player failed: panicked at ", 0), 0u) << ended[1];
            EXPECT_NE(ended[1].find("internal error: entered unreachable code"), std::string::npos)
                << ended[1];
        }
        // The movie itself plays on in a failed player: a while longer, in
        // which it would have been told and shown.
        for (HostMessage message; host.Next(message, 3000);)
            seen.push_back(message);
        for (const HostMessage& message : seen) {
            EXPECT_NE(message[0], "ready") << "the fresh page is told as a new host";
            if (c.shows) {
                EXPECT_NE(message[0], "error") << message.back();
            } else {
                EXPECT_TRUE(message[0] != "picture" && (message[0] != "error" || message == ended))
                    << message.back();
            }
        }
        EXPECT_EQ(!display.Find(window, PrivateDisplay::Red).Empty(), c.shows) << "the view and the movie";
        EXPECT_NE(ReadFile(log).find("the page starts again for the last movie"), std::string::npos)
            << ReadFile(log);
        host.Quit();
        XDestroyWindow(display.X(), window);
        XSync(display.X(), False);
    }
}

// A movie loaded ahead of its start is held: no picture, none of its own
// actions (its first frame says "shown", and sounds start from frames), and
// nothing of it on the screen, whether the view waits unembedded (a host
// started ahead, as the game's) or already sits in a window; "held" says it
// is ready. Its start shows its first frame from what was loaded: the file
// is gone by then.
TEST_F(MovieHostTest, AMovieLoadedAheadShowsNothingUntilItsStartAndStartsWithoutANewLoad)
{
    for (const bool embeddedWhileHeld : {false, true}) {
        SCOPED_TRACE(embeddedWhileHeld ? "embedded while held" : "unembedded while held");
        MovieHostClient own;
        MovieHostClient& host = embeddedWhileHeld ? client : own;
        std::string error;
        if (!embeddedWhileHeld) {
            ASSERT_TRUE(own.Start(&error)) << error;
        }
        seen.clear();
        // A window for each case, made and destroyed here.
        const Window window = display.CreateWindow(0, 0, 400, 300);
        if (embeddedWhileHeld) {
            ASSERT_TRUE(host.Embed(window, 0, 0, 400, 300));
        }
        const std::string movie = folder.Write("ahead.swf", RedStage(400, 300));
        ASSERT_TRUE(host.LoadAhead(movie, ""));

        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPictureMs);
        bool held = false;
        while (!held && std::chrono::steady_clock::now() < until) {
            HostMessage message;
            if (host.Next(message, 100)) {
                seen.push_back(message);
                held = message[0] == "held";
            }
        }
        ASSERT_TRUE(held) << "the movie loaded ahead never said it was ready";
        // A while longer, in which a movie that played would have shown.
        for (HostMessage message; host.Next(message, 1500);)
            seen.push_back(message);
        for (const HostMessage& message : seen) {
            EXPECT_NE(message[0], "picture");
            EXPECT_NE(message[0], "fscommand");
            EXPECT_NE(message, (HostMessage{"playing", "1"}));
            EXPECT_NE(message[0], "error") << message.back();
        }
        EXPECT_TRUE(display.Find(window, PrivateDisplay::Red).Empty()) << "nothing of it shows";

        // No second load could find the file now.
        ASSERT_EQ(std::remove(movie.c_str()), 0);
        if (!embeddedWhileHeld) {
            ASSERT_TRUE(host.Embed(window, 0, 0, 400, 300));
        }
        ASSERT_TRUE(host.Play());
        seen.clear();
        HostMessage message;
        ASSERT_TRUE(movie_test::WaitUntil(
            [&] {
                if (host.Next(message, 100))
                    seen.push_back(message);
                bool picture = false, shown = false;
                for (const HostMessage& m : seen) {
                    picture = picture || m[0] == "picture";
                    shown = shown || (m.size() > 1 && m[0] == "fscommand" && m[1] == "shown");
                }
                return picture && shown;
            },
            kAnswerSeconds))
            << "its start showed its first frame and ran its actions";
        for (const HostMessage& m : seen)
            EXPECT_NE(m[0], "error") << m.back();
        EXPECT_TRUE(movie_test::WaitUntil([&] { return !display.Find(window, PrivateDisplay::Red).Empty(); },
                                          kAnswerSeconds))
            << "the movie shows in its window";
        XDestroyWindow(display.X(), window);
        XSync(display.X(), False);
    }
}

// What one look at a window finds: how many of its pixels are bright (the
// white of an empty web page, a light theme's window) and how many red.
struct Look
{
    int bright = 0, red = 0;
};

Look LookAt(Display* x, Window window, int width, int height)
{
    Look look;
    XImage* image = XGetImage(x, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return look;
    // The server's 24-bit screen: four bytes a pixel, blue first.
    for (int row = 0; row < height; ++row) {
        const auto* pixel = reinterpret_cast<const uint8_t*>(image->data + row * image->bytes_per_line);
        for (int column = 0; column < width; ++column, pixel += 4) {
            const int b = pixel[0], g = pixel[1], r = pixel[2];
            look.bright += r > 160 && g > 160 && b > 160 ? 1 : 0;
            look.red += PrivateDisplay::Red(r, g, b) ? 1 : 0;
        }
    }
    XDestroyImage(image);
    return look;
}

// The view shows nothing bright from its first frame to the movie: a host
// embedded at once and given its movie, as the game and the screensaver
// start one, shows black and then the movie's own colour on every frame the
// server holds of its window, never the white of an empty page, a light
// theme's window or the player's stage cleared before the movie has named
// its colour (one frame of which showed before each movie), nor the last
// picture of a movie it played in another window. A host whose page is
// still loading, and one that has played a white movie in a window since
// gone.
TEST_F(MovieHostTest, TheViewIsBlackFromItsFirstFrameToTheMovie)
{
    constexpr int kWidth = 320, kHeight = 240;
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "a host just started" : "a host that played a movie in another window");
        MovieHostClient own;
        MovieHostClient& host = fresh ? own : client;
        std::string error;
        if (fresh) {
            ASSERT_TRUE(own.Start(&error)) << error;
        } else {
            const Window before = display.CreateWindow(0, 0, kWidth, kHeight);
            ASSERT_TRUE(host.Embed(before, 0, 0, kWidth, kHeight));
            ASSERT_TRUE(host.Load(folder.Write("white.swf", StageOf({250, 250, 250}, kWidth, kHeight)), ""));
            ASSERT_TRUE(movie_test::WaitUntil(
                [&] { return LookAt(display.X(), before, kWidth, kHeight).bright >= kWidth * kHeight / 2; },
                kAnswerSeconds))
                << "the white movie showed";
            XDestroyWindow(display.X(), before);
            XSync(display.X(), False);
        }
        seen.clear();
        const Window window = display.CreateWindow(0, 0, kWidth, kHeight);
        ASSERT_TRUE(host.Embed(window, 0, 0, kWidth, kHeight));
        ASSERT_TRUE(host.Load(folder.Write("first.swf", RedStage(kWidth, kHeight)), ""));
        // Every picture the server holds of the window, as fast as it can
        // be read, until the movie covers it.
        int looks = 0;
        Look look;
        std::string told;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPictureMs);
        while (look.red < kWidth * kHeight / 2 && look.bright == 0 &&
               std::chrono::steady_clock::now() < until) {
            HostMessage message;
            while (host.Next(message, 0)) {
                seen.push_back(message);
                told += message[0] + " ";
                EXPECT_NE(message[0], "error") << message.back();
            }
            ++looks;
            look = LookAt(display.X(), window, kWidth, kHeight);
        }
        EXPECT_EQ(look.bright, 0) << "bright pixels on look " << looks << ", after " << told;
        EXPECT_GE(look.red, kWidth * kHeight / 2) << "the movie never showed";
        XDestroyWindow(display.X(), window);
        XSync(display.X(), False);
    }
}

// The threads of a process that run at a lower priority than normal, by
// their names: "name(nice)".
std::string LowPriorityThreads(pid_t pid)
{
    std::string names;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(folder.c_str());
    while (dirent* entry = tasks ? readdir(tasks) : nullptr) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream file(folder + "/" + entry->d_name + "/stat");
        std::string stat;
        std::getline(file, stat);
        const std::size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        // After the name: state and 15 more fields, then the niceness.
        std::istringstream rest(stat.substr(close + 2));
        std::string field;
        for (int i = 0; i < 16; ++i)
            rest >> field;
        int nice = 0;
        if (rest >> nice && nice > 0)
            names += stat.substr(open + 1, close - open - 1) + "(" + std::to_string(nice) + ") ";
    }
    if (tasks)
        closedir(tasks);
    return names;
}

// However the host ends (by its "quit", by a quit signal such as the
// parent-death signal its programs ask for, or by its client's kill), WebKit's
// processes end with it at once. Stopped here, they stand for a web process
// too busy (compiling the player on a loaded machine) to notice for a long
// while that the host has gone.
TEST_F(MovieHostTest, WebKitsProcessesEndWithTheHostHoweverItEnds)
{
    const struct
    {
        const char* way;
        std::function<void(MovieHostClient&)> end;
    } ways[] = {
        {"quit", [](MovieHostClient& host) { host.Send({"quit"}); }},
        {"SIGTERM", [](MovieHostClient& host) { kill(host.Pid(), SIGTERM); }},
        {"SIGINT", [](MovieHostClient& host) { kill(host.Pid(), SIGINT); }},
        {"SIGHUP", [](MovieHostClient& host) { kill(host.Pid(), SIGHUP); }},
        {"the client's kill", [](MovieHostClient& host) { host.Kill(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        MovieHostClient host;
        std::string error, version;
        ASSERT_TRUE(host.Start(&error)) << error;
        ASSERT_TRUE(host.WaitReady(kReadyMs, &version, &error)) << error;
        const std::set<pid_t> helpers = movie_test::Descendants(host.Pid());
        // A process ends only once each of its threads has, and a busy
        // machine runs a thread below the normal priority so seldom that a
        // host killed at once went on for ten seconds and more.
        EXPECT_EQ(LowPriorityThreads(host.Pid()), "") << "the host's";
        for (const pid_t pid : helpers)
            EXPECT_EQ(LowPriorityThreads(pid), "") << movie_test::ProcessName(pid) << "'s";
        bool webProcess = false;
        for (const pid_t pid : helpers) {
            webProcess = webProcess || movie_test::ProcessName(pid).compare(0, 9, "WebKitWeb") == 0;
            kill(pid, SIGSTOP);
        }
        EXPECT_TRUE(webProcess);
        // The client's kill waits for the host itself: its time counts too.
        const auto ending = std::chrono::steady_clock::now();
        way.end(host);
        const double waited =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - ending).count();
        const double until = movie_test::SecondsUntil([&] { return !host.IsRunning(); }, 60);
        const double hostEnded = until < 0 ? -1 : waited + until;
        std::printf("%s: the host ended after %.2f s\n", way.way, hostEnded);
        EXPECT_TRUE(hostEnded >= 0 && hostEnded <= 10)
            << "the host ended after " << hostEnded << " s (-1: not within 60 s)";
        EXPECT_TRUE(movie_test::WaitUntil(
            [&] {
                for (const pid_t pid : helpers)
                    if (movie_test::Alive(pid))
                        return false;
                return true;
            },
            10))
            << "left running: " << [&] {
                   std::string names;
                   for (const pid_t pid : helpers)
                       if (movie_test::Alive(pid))
                           names += movie_test::ProcessName(pid) + " ";
                   return names;
               }();
        for (const pid_t pid : helpers)
            if (movie_test::Alive(pid))
                kill(pid, SIGKILL);
    }
}

// Runs last: it ends the suite's host and then checks on a host of its own.
TEST_F(MovieHostTest, AHostThatDiesOrQuitsIsSeenGone)
{
    MovieHostClient own;
    std::string error;
    ASSERT_TRUE(own.Start(&error)) << error;
    ASSERT_TRUE(own.IsRunning());
    own.Kill();
    EXPECT_FALSE(own.IsRunning());
    EXPECT_FALSE(own.Send({"play"}));
    HostMessage message;
    EXPECT_FALSE(own.Next(message, 100));
    EXPECT_EQ(own.Call("x", {}), "");

    // Quitting ends the host and, with it, WebKit's processes. A host of the
    // test's own: the suite's serves the other tests, in whatever order.
    MovieHostClient quitting;
    ASSERT_TRUE(quitting.Start(&error)) << error;
    std::string version;
    ASSERT_TRUE(quitting.WaitReady(kReadyMs, &version, &error)) << error;
    const pid_t pid = quitting.Pid();
    quitting.Quit();
    EXPECT_FALSE(quitting.IsRunning());
    EXPECT_NE(kill(pid, 0), 0);
}

TEST(MovieHostClientTest, AMissingHostDoesNotStart)
{
    MovieHostClient client;
    MovieHostClient::Options options;
    options.directory = "/nonexistent/folder/";
    std::string error;
    EXPECT_FALSE(client.Start(options, &error));
    EXPECT_NE(error.find("/nonexistent/folder/movie-host"), std::string::npos);
    EXPECT_FALSE(client.IsRunning());
    EXPECT_FALSE(client.Send({"play"}));
}

} // namespace
