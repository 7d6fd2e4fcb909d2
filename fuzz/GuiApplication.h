#pragma once
// What a fuzz target that draws needs before its first input: a GUI application on the
// offscreen platform, made once for the whole run.
#include <QGuiApplication>

#include <memory>

// Fontconfig keeps the fonts Qt looked up for the whole process: not a leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto app = std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}
