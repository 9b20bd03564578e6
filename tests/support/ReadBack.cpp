#include "support/ReadBack.h"

#include "support/TempDir.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string Attribute(const std::string& element, const std::string& name)
{
    const std::string key = " " + name + "=\"";
    const std::size_t at = element.find(key);
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + key.size();
    return element.substr(from, element.find('"', from) - from);
}

std::string Unescape(std::string s)
{
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (std::size_t p; (p = s.find(from)) != std::string::npos;)
            s.replace(p, std::strlen(from), to);
    return s;
}

} // namespace

void TSpyCanvas::TextOut(std::int32_t x, std::int32_t y, std::string_view text)
{
    Texts.push_back({x, y, std::string(text)});
    TRecordingCanvas::TextOut(x, y, text);
}

void TSpyCanvas::TextRect(const TRect& rect, std::int32_t x, std::int32_t y, std::string_view text)
{
    Texts.push_back({x, y, std::string(text)});
    TRecordingCanvas::TextRect(rect, x, y, text);
}

void TSpyCanvas::LineTo(std::int32_t x, std::int32_t y)
{
    Segments.push_back({PenPos(), {x, y}});
    TRecordingCanvas::LineTo(x, y);
}

void TSpyCanvas::Polyline(std::span<const TPoint> points)
{
    for (std::size_t i = 1; i < points.size(); ++i)
        Segments.push_back({points[i - 1], points[i]});
    TRecordingCanvas::Polyline(points);
}

bool HaveProgram(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string EmfToSvg(const std::string& emfFile)
{
    const std::string svg = emfFile + ".svg";
    std::filesystem::remove(svg);
    const std::string cmd = "emf2svg-conv -i " + Quoted(emfFile) + " -o " + Quoted(svg) + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return {};
    return ReadTextFile(svg);
}

std::vector<TSvgText> SvgTexts(const std::string& svg)
{
    std::vector<TSvgText> texts;
    for (std::size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
        const std::size_t close = svg.find('>', at);
        const std::string element = svg.substr(at, close - at);
        const std::size_t body = close + 1, end = svg.find("</text>", body);
        std::string text = svg.substr(body, end - body);
        if (text.rfind("<![CDATA[", 0) == 0)
            text = text.substr(9, text.size() - 12);
        else
            text = Unescape(text);
        texts.push_back({text, std::stod(Attribute(element, "x")), std::stod(Attribute(element, "y")),
            std::stod(Attribute(element, "font-size")), Attribute(element, "fill"), Attribute(element, "font-weight")});
    }
    return texts;
}

namespace {

// The numbers of a path's data, as the pattern -?[0-9]+(\.[0-9]+)? finds
// them from left to right.
std::vector<double> PathNumbers(const std::string& d)
{
    auto digit = [&](std::size_t i) { return i < d.size() && d[i] >= '0' && d[i] <= '9'; };
    std::vector<double> values;
    for (std::size_t i = 0; i < d.size();) {
        const std::size_t from = i;
        if (d[i] == '-' && digit(i + 1))
            ++i;
        if (!digit(i)) {
            i = from + 1;
            continue;
        }
        while (digit(i))
            ++i;
        if (i < d.size() && d[i] == '.' && digit(i + 1)) {
            ++i;
            while (digit(i))
                ++i;
        }
        values.push_back(std::stod(d.substr(from, i - from)));
    }
    return values;
}

} // namespace

std::vector<TSvgPath> SvgPaths(const std::string& svg)
{
    std::vector<TSvgPath> paths;
    for (std::size_t at = svg.find("<path"); at != std::string::npos; at = svg.find("<path", at + 1)) {
        const std::string element = svg.substr(at, svg.find('>', at) - at);
        const std::string d = Attribute(element, "d");
        TSvgPath path{{}, Attribute(element, "stroke")};
        const std::vector<double> values = PathNumbers(d);
        for (std::size_t i = 0; i + 1 < values.size(); i += 2)
            path.Points.emplace_back(values[i], values[i + 1]);
        paths.push_back(path);
    }
    return paths;
}

std::vector<TPdfWord> PdfWords(const std::string& pdfFile)
{
    const std::string html = pdfFile + ".words.html";
    const std::string cmd = "pdftotext -bbox " + Quoted(pdfFile) + " " + Quoted(html) + " >/dev/null 2>&1";
    std::vector<TPdfWord> words;
    if (std::system(cmd.c_str()) != 0)
        return words;
    const std::string text = ReadTextFile(html);
    for (std::size_t at = text.find("<word"); at != std::string::npos; at = text.find("<word", at + 1)) {
        const std::size_t close = text.find('>', at);
        const std::string element = text.substr(at, close - at);
        const std::size_t end = text.find("</word>", close);
        words.push_back({Unescape(text.substr(close + 1, end - close - 1)), std::stod(Attribute(element, "xMin")),
            std::stod(Attribute(element, "yMin")), std::stod(Attribute(element, "xMax")),
            std::stod(Attribute(element, "yMax"))});
    }
    return words;
}

bool PdfToPng(const std::string& pdfFile, const std::string& pngFile, int dpi)
{
    std::string base = pngFile;
    if (base.size() > 4 && base.substr(base.size() - 4) == ".png")
        base.resize(base.size() - 4);
    const std::string cmd = "pdftoppm -png -singlefile -r " + std::to_string(dpi) + " " + Quoted(pdfFile) + " " +
                            Quoted(base) + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}
