#include "engine/platform/gl_program.h"

#include <epoxy/gl.h>

#include <cstring>
#include <vector>

#include "engine/core/build_cache.h"
#include "engine/platform/window.h"

namespace nw {

namespace {

// What makes a driver's binary valid: the driver, its version and the texts it was made from.
std::uint64_t binaryKey(const std::string& vertex, const std::string& fragment) {
    Hasher h;
    for (const GLenum what : {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION}) {
        const auto* s = reinterpret_cast<const char*>(glGetString(what));
        h.add(s ? std::string_view(s) : std::string_view()).add("\n", 1);
    }
    const std::uint64_t vertexSize = vertex.size();
    return h.addValue(vertexSize).add(vertex).add(fragment).value();
}

bool canKeepBinaries() {
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    return formats > 0;
}

// A stored binary: the driver's format, then its bytes.
GLuint loadBinary(const std::vector<std::uint8_t>& stored) {
    GLenum format = 0;
    if (stored.size() <= sizeof format) return 0;
    std::memcpy(&format, stored.data(), sizeof format);
    const GLuint p = glCreateProgram();
    glProgramBinary(p, format, stored.data() + sizeof format,
                    static_cast<GLsizei>(stored.size() - sizeof format));
    // A format this driver does not know leaves the program unlinked.
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok) return p;
    glDeleteProgram(p);
    return 0;
}

void storeBinary(GLuint p, std::string_view name, std::uint64_t key, BuildCache& cache) {
    GLint length = 0;
    glGetProgramiv(p, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    GLenum format = 0;
    std::vector<std::uint8_t> stored(sizeof format + static_cast<std::size_t>(length));
    GLsizei written = 0;
    glGetProgramBinary(p, length, &written, &format, stored.data() + sizeof format);
    if (written <= 0) return;
    std::memcpy(stored.data(), &format, sizeof format);
    stored.resize(sizeof format + static_cast<std::size_t>(written));
    cache.store(name, key, stored.data(), stored.size());
}

GLuint compile(GLenum kind, const std::string& text, std::string& err) {
    const GLuint s = glCreateShader(kind);
    const char* p = text.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        err = std::string(kind == GL_VERTEX_SHADER ? "the vertex" : "the fragment") +
              " shader does not compile: " + info;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

unsigned linkProgram(std::string_view name, const std::string& vertex, const std::string& fragment,
                     BuildCache* cache, std::string& err) {
    const bool keep = cache && cache->enabled() && canKeepBinaries();
    const std::uint64_t key = keep ? binaryKey(vertex, fragment) : 0;
    // The software rasteriser takes back only binaries made by a process that could run on
    // as many cores as this one: each count has its own entries, so that the cache that
    // ships with the game can hold one for each.
    const std::string entry = std::string(name) + "-cpus" + std::to_string(usableCores());
    if (keep) {
        std::vector<std::uint8_t> stored;
        if (cache->load(entry, key, stored))
            if (const GLuint p = loadBinary(stored)) return p;
    }
    const GLuint v = compile(GL_VERTEX_SHADER, vertex, err);
    if (!v) return 0;
    const GLuint f = compile(GL_FRAGMENT_SHADER, fragment, err);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    if (keep) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glLinkProgram(p);
    // Detached, the shader objects go at once: a program needs them no more once linked.
    glDetachShader(p, v);
    glDetachShader(p, f);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetProgramInfoLog(p, sizeof info, nullptr, info);
        err = std::string("the program does not link: ") + info;
        glDeleteProgram(p);
        return 0;
    }
    if (keep) storeBinary(p, entry, key, *cache);
    return p;
}

}  // namespace nw
