#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/build_cache.h"
#include "engine/platform/gl_program.h"
#include "engine/platform/window.h"

namespace nw {
namespace {

namespace fs = std::filesystem;

const std::string kVertex = R"(#version 330 core
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";
std::string fragmentOf(const char* colour) {
    return std::string("#version 330 core\nout vec4 o;\nvoid main() { o = vec4(") + colour +
           "); }\n";
}

// An offscreen context and a cache folder of this test's own.
class GlProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        WindowConfig c;
        c.offscreen = true;
        c.width = c.height = 8;
        std::string err;
        window = Window::open(c, err);
        if (!window) GTEST_SKIP() << "no GL context can be made here: " << err;
        GLint formats = 0;
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
        if (formats == 0) GTEST_SKIP() << "this driver keeps no program binaries";
        dir = fs::temp_directory_path() / ("nw_gl_program_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        cache.open(dir, nullptr);
        glGenVertexArrays(1, &vao);
    }
    void TearDown() override {
        if (vao) glDeleteVertexArrays(1, &vao);
        fs::remove_all(dir);
    }

    // The colour the program paints, as bytes.
    std::vector<int> paint(unsigned program) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, 8, 8);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program);
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        unsigned char px[4] = {};
        glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glUseProgram(0);
        return {px[0], px[1], px[2]};
    }
    // The cache's entry of a program, by the name it was linked under.
    std::string entryOf(const std::string& name) {
        for (const auto& f : fs::directory_iterator(dir / "cache"))
            if (f.path().stem().string().rfind(name + "-", 0) == 0) return f.path().stem().string();
        return name;
    }
    std::vector<char> bytes(const std::string& name) {
        std::ifstream in(cache.file(entryOf(name)), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // An entry's key, as the cache file's header holds it after its eight-byte mark.
    std::uint64_t keyOf(const std::string& name) {
        const std::vector<char> b = bytes(name);
        std::uint64_t key = 0;
        if (b.size() >= 16) std::memcpy(&key, b.data() + 8, sizeof key);
        return key;
    }

    std::unique_ptr<Window> window;
    fs::path dir;
    BuildCache cache;
    GLuint vao = 0;
};

TEST_F(GlProgram, ALaterLinkOfTheSameTextsTakesTheKeptBinary) {
    std::string err;
    const unsigned red = linkProgram("red", kVertex, fragmentOf("1, 0, 0, 1"), &cache, err);
    const unsigned green = linkProgram("green", kVertex, fragmentOf("0, 1, 0, 1"), &cache, err);
    ASSERT_TRUE(red && green) << err;
    EXPECT_EQ(paint(red), (std::vector<int>{255, 0, 0}));
    glDeleteProgram(red);
    glDeleteProgram(green);

    // Red's binary stored under green's name and key: what green's texts then paint shows
    // where the program came from.
    std::vector<std::uint8_t> redBinary;
    ASSERT_TRUE(cache.load(entryOf("red"), keyOf("red"), redBinary));
    ASSERT_TRUE(cache.store(entryOf("green"), keyOf("green"), redBinary.data(), redBinary.size()));
    const unsigned fromCache = linkProgram("green", kVertex, fragmentOf("0, 1, 0, 1"), &cache, err);
    ASSERT_TRUE(fromCache) << err;
    EXPECT_EQ(paint(fromCache), (std::vector<int>{255, 0, 0}));
    glDeleteProgram(fromCache);

    // Other texts under the same name are compiled, not served the old binary.
    const unsigned blue = linkProgram("green", kVertex, fragmentOf("0, 0, 1, 1"), &cache, err);
    ASSERT_TRUE(blue) << err;
    EXPECT_EQ(paint(blue), (std::vector<int>{0, 0, 255}));
    glDeleteProgram(blue);
}

TEST_F(GlProgram, ABinaryTheDriverRefusesIsCompiledAgainAndKeptAnew) {
    std::string err;
    const std::string fragment = fragmentOf("0, 1, 0, 1");
    glDeleteProgram(linkProgram("green", kVertex, fragment, &cache, err));
    const std::uint64_t key = keyOf("green");
    const std::vector<char> good = bytes("green");
    // As a driver update leaves it: an intact entry whose bytes the driver no longer takes.
    const std::vector<std::uint8_t> foreign(64, 0x5a);
    ASSERT_TRUE(cache.store(entryOf("green"), key, foreign.data(), foreign.size()));

    const unsigned p = linkProgram("green", kVertex, fragment, &cache, err);
    ASSERT_TRUE(p) << err;
    EXPECT_EQ(paint(p), (std::vector<int>{0, 255, 0}));
    glDeleteProgram(p);
    EXPECT_EQ(bytes("green"), good);
}

TEST_F(GlProgram, TextsThatDoNotCompileSayWhichShaderAndKeepNothing) {
    std::string err;
    EXPECT_EQ(
        linkProgram("bad", kVertex, "#version 330 core\nvoid main() { nope; }\n", &cache, err), 0u);
    EXPECT_NE(err.find("fragment shader does not compile"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "cache")) << "nothing is kept of a program that failed";
    // Without a cache the program is made all the same.
    const unsigned p = linkProgram("plain", kVertex, fragmentOf("1, 1, 1, 1"), nullptr, err);
    ASSERT_TRUE(p) << err;
    EXPECT_EQ(paint(p), (std::vector<int>{255, 255, 255}));
    glDeleteProgram(p);
}

}  // namespace
}  // namespace nw
