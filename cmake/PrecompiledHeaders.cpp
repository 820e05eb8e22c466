// The translation unit that compiles the project's shared precompiled headers
// (cmake/QuilloryCompilerSettings.cmake); it has no code of its own.
