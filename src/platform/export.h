#pragma once
// TAVRELLE_PLATFORM_API marks what the runtime library exports: the classes, functions and variables
// of its installed headers. The library is built with hidden visibility, so everything else in it
// (helpers of one file, internal/ headers, the standard library's instantiations) stays private and
// can change without touching the components and programs linked against it.
#define TAVRELLE_PLATFORM_API __attribute__((visibility("default")))
