/*
 * Checks that IsRtf accepts only text that starts with the RTF header, and that RtfToText turns
 * RTF into UTF-8 text. The cases cover paragraphs, code-page escapes, Unicode escapes with their
 * fallbacks, skipped destinations and binary data, and input that is cut short or has unbalanced
 * braces.
 */
#include <string>

#include <gtest/gtest.h>

#include "ui/RtfText.h"

namespace tolvex::ui {
namespace {

TEST(RtfTextTest, ReadsTextParagraphsAndEscapes) {
    struct Case {
        const char* name;
        std::string rtf;
        std::string text;  // UTF-8
    };
    const Case cases[] = {
        {"as a word processor saves it",
         "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Tahoma;}}\r\n"
         "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
         "\\viewkind4\\uc1\\pard\\lang1045\\f0\\fs16 Nowa wersja 1.2\\par\r\n"
         "- poprawki b\\'b3\\'eaddw\\par\r\n}\r\n",
         "Nowa wersja 1.2\n- poprawki błęddw\n"},
        {"code page 1250 is the default", "{\\rtf1 \\'9c\\'e6\\'bf\\'f3\\'b9}", "śćżóą"},
        {"code page 1252 when it says so", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}", "café €"},
        {"line, tab and control symbols", "{\\rtf1 a\\line b\\tab c\\~d\\_e\\-f \\{g\\} \\\\}",
         "a\nb\tc\u00A0d-ef {g} \\"},
        {"unicode with fallback", "{\\rtf1\\uc1 \\u380?le \\u-10179?\\u-8704?x}", "żle \xF0\x9F\x98\x80x"},
        {"fallback of two, one of them escaped", "{\\rtf1\\uc2 \\u322\\'b3l!}", "ł!"},
        {"unknown starred destinations are left out", "{\\rtf1 {\\*\\generator Foo 1.0;}{\\*\\xyz abc}tekst}", "tekst"},
        {"pictures and binary data are left out", "{\\rtf1 a{\\pict\\pngblip 89504e47}b\\bin3 x{}c}", "abc"},
        {"line breaks in the file are not text", "{\\rtf1 jeden\r\ndwa\\\ntrzy}", "jedendwa\ntrzy"},
        {"a control word's blank is its delimiter", "{\\rtf1\\b pogrubiony\\b0  tekst}", "pogrubiony tekst"},
        {"quotes and dashes", "{\\rtf1 \\ldblquote x\\rdblquote \\emdash y}", "\u201Cx\u201D\u2014y"},
        {"cut short", "{\\rtf1 abc\\'b", "abc"},
        {"unbalanced braces", "{\\rtf1 a}}}b{{", "ab"},
    };
    // Every case starts with the header, so IsRtf must accept even the broken ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(IsRtf(c.rtf));
        EXPECT_EQ(RtfToText(c.rtf), c.text);
    }
}

TEST(RtfTextTest, PlainTextIsNotRtf) {
    // The header must come first and be complete: a leading blank, a cut-off "{\rt" or a bare
    // "rtf" is rejected.
    for (const char* text : {"", "Nowa wersja", "{\\rt", " {\\rtf1}", "rtf"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(IsRtf(text));
    }
}

TEST(RtfTextTest, DeepNestingCostsNoStack) {
    // A million nested groups could overflow the call stack if each group recursed, so getting "x"
    // back shows depth is kept without recursion.
    const std::string deep = "{\\rtf1 " + std::string(1'000'000, '{') + "x" + std::string(1'000'000, '}') + "}";
    EXPECT_EQ(RtfToText(deep), "x");
}

}  // namespace
}  // namespace tolvex::ui
