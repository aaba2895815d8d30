// Build tool: decodes the window icon's PNG files and writes their pixels as a C++ header, so
// that the program shows its icon without decoding anything (and without loading Qt's image
// plugins) before its first window appears.
//
//   brelvanto_window_icon_pixels OUTPUT.h SIZE FILE.png [SIZE FILE.png ...]

#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

int main(int Argc, char** Argv) {
    if (Argc < 4 || Argc % 2 != 0) {
        std::fprintf(stderr, "usage: %s OUTPUT.h SIZE FILE.png [SIZE FILE.png ...]\n", Argv[0]);
        return 2;
    }
    std::ostringstream Out;
    Out << "// Generated at build time from the window icon's PNG files; do not edit.\n"
           "#pragma once\n\n#include <cstdint>\n\nnamespace brelvanto {\n\n"
           "// One size of the window icon: Size x Size pixels, row by row, as QImage's ARGB32\n"
           "// (0xAARRGGBB, not premultiplied).\n"
           "struct TWindowIconPixels {\n    int Size;\n    const std::uint32_t* Pixels;\n};\n\n";
    std::ostringstream Table;
    for (int I = 2; I < Argc; I += 2) {
        const int Size = std::atoi(Argv[I]);
        const QImage Image = QImage(QString::fromLocal8Bit(Argv[I + 1]));
        if (Image.isNull()) {
            std::fprintf(stderr, "%s: cannot read %s\n", Argv[0], Argv[I + 1]);
            return 1;
        }
        if (Image.width() != Size || Image.height() != Size) {
            std::fprintf(stderr, "%s: %s is %d x %d, not %d x %d\n", Argv[0], Argv[I + 1],
                         Image.width(), Image.height(), Size, Size);
            return 1;
        }
        const QImage Pixels = Image.convertToFormat(QImage::Format_ARGB32);
        Out << "inline constexpr std::uint32_t kWindowIcon" << Size << "[] = {";
        for (int Y = 0; Y < Size; ++Y) {
            for (int X = 0; X < Size; ++X) {
                char Word[16];
                std::snprintf(Word, sizeof Word, "0x%08xu,",
                              static_cast<unsigned>(Pixels.pixel(X, Y)));
                Out << ((Y * Size + X) % 8 == 0 ? "\n    " : " ") << Word;
            }
        }
        Out << "\n};\n\n";
        Table << "    {" << Size << ", kWindowIcon" << Size << "},\n";
    }
    Out << "inline constexpr TWindowIconPixels kWindowIconSizes[] = {\n"
        << Table.str() << "};\n\n} // namespace brelvanto\n";

    std::ofstream File(Argv[1], std::ios::binary | std::ios::trunc);
    File << Out.str();
    File.close();
    if (!File) {
        std::fprintf(stderr, "%s: cannot write %s\n", Argv[0], Argv[1]);
        return 1;
    }
    return 0;
}
