/*
 * Compiles a vertex and a fragment shader and links them into a GL program, which the caller then
 * owns. When a step fails, the answer is 0 and error, unless null, receives the log.
 */
#include "host/gpu/gl_link.h"

#include <epoxy/gl.h>

namespace host::gpu {
namespace {

GLuint CompileShader(GLenum kind, const char* source, std::string* error)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        if (error)
            *error = std::string("shader: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

unsigned LinkProgram(const char* vertexSource, const char* fragmentSource, std::string* error)
{
    GLuint vertexShader = CompileShader(GL_VERTEX_SHADER, vertexSource, error);
    GLuint fragmentShader = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, error);
    // Both shaders are compiled before this check, so when both fail, the fragment log replaces
    // the vertex log. glDeleteShader ignores 0.
    if (!vertexShader || !fragmentShader) {
        glDeleteShader(vertexShader);
        glDeleteShader(fragmentShader);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here; GL frees them once the program is
    // deleted.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        if (error)
            *error = std::string("program: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace host::gpu
