// The translation unit that builds the test programs' shared precompiled
// header (cmake/Modules.cmake); it has no code of its own.
