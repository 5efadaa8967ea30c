/*
 * Feeds markup strings to reduce_consent_html and compares the result with the exact text expected
 * back. The table pins the reduced form: p and h3 tags survive without their attributes, inline
 * tags go while their text stays, script content and comments vanish, and bare special characters
 * come back escaped. A new case is one more reduction row.
 */
#include "markup/consent_html.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrano::markup {
namespace {

struct reduction {
  const char* given;
  const char* stored;
};

class consent_html_reduction : public ::testing::TestWithParam<reduction> {};

TEST_P(consent_html_reduction, keeps_only_bare_paragraphs_and_headings) {
  EXPECT_EQ(reduce_consent_html(GetParam().given), GetParam().stored);
}

// An open paragraph is closed by the next block or by the end of input. The numeric reference 65
// comes out as the letter A, while eacute has its ampersand escaped and so shows as typed.
INSTANTIATE_TEST_SUITE_P(
    cases, consent_html_reduction,
    ::testing::Values(
        reduction{"<h3>Consent</h3><p>I agree.</p>", "<h3>Consent</h3><p>I agree.</p>"},
        reduction{"<P CLASS=\"x\" onclick=\"steal()\">Hi</P>", "<p>Hi</p>"},
        reduction{"<h3 style=\"color:red\">Title</h3>", "<h3>Title</h3>"},
        reduction{"<p>a <b>bold</b> <a href=\"javascript:x\">link</a></p>", "<p>a bold link</p>"},
        reduction{"<p>before<script>alert(1)</script>after</p>", "<p>beforeafter</p>"},
        reduction{"<img src=x onerror=alert(1)><p>x</p>", "<p>x</p>"},
        reduction{"<p>one<p>two", "<p>one</p><p>two</p>"},
        reduction{"<p><h3>nested</h3></p>", "<p></p><h3>nested</h3>"},
        reduction{"</p>stray close", "stray close"},
        reduction{"<p title=\"a>b\">quoted</p>", "<p>quoted</p>"},
        reduction{"<p>5 < 6 & 7 > 2</p>", "<p>5 &lt; 6 &amp; 7 &gt; 2</p>"},
        reduction{"<p>&lt;script&gt; &amp; &#65;&#x42; &eacute;</p>",
                  "<p>&lt;script&gt; &amp; AB &amp;eacute;</p>"},
        reduction{"<!-- note --><p>x</p><!-- open", "<p>x</p>"},
        reduction{"<p>cut <b onclick=\"", "<p>cut </p>"}, reduction{"line<br>break", "line break"},
        reduction{"", ""}));

}  // namespace
}  // namespace veltrano::markup
