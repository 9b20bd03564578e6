#pragma once
// Pictures read back by independent programs, for tests: an enhanced
// metafile converted to SVG by emf2svg, a PDF file's words with their
// boxes by pdftotext and its pages as PNG by pdftoppm (poppler-utils).

#include "platform/RecordingCanvas.h"

#include <string>
#include <vector>

// A recording canvas that also keeps the texts it was given and the line
// segments it drew, as numbers.
class TSpyCanvas : public TRecordingCanvas {
public:
    using TRecordingCanvas::TRecordingCanvas;
    struct TText {
        std::int32_t X, Y;
        std::string Text; // Windows-1251
    };
    struct TSegment {
        TPoint From, To;
    };
    void TextOut(std::int32_t x, std::int32_t y, std::string_view text) override;
    void TextRect(const TRect& rect, std::int32_t x, std::int32_t y, std::string_view text) override;
    void LineTo(std::int32_t x, std::int32_t y) override;
    void Polyline(std::span<const TPoint> points) override;
    using TRecordingCanvas::Polyline;

    std::vector<TText> Texts;
    std::vector<TSegment> Segments;
};

// False when the program is not installed (the test then skips).
bool HaveProgram(const char* name);

struct TSvgText {
    std::string Text; // UTF-8
    double X = 0, Y = 0, Size = 0; // Y is the baseline
    std::string Fill;
    std::string Weight;
};
struct TSvgPath {
    std::vector<std::pair<double, double>> Points;
    std::string Stroke;
};

// The SVG of an EMF file; empty when the conversion fails.
std::string EmfToSvg(const std::string& emfFile);
std::vector<TSvgText> SvgTexts(const std::string& svg);
std::vector<TSvgPath> SvgPaths(const std::string& svg);

struct TPdfWord {
    std::string Text;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0; // points, from the page's top left
};
std::vector<TPdfWord> PdfWords(const std::string& pdfFile);
// The first page as a PNG file at the resolution given.
bool PdfToPng(const std::string& pdfFile, const std::string& pngFile, int dpi);
