#pragma once

#include <string>
#include <string_view>

namespace veltrano::markup {

// Consent text as stored: only <p> and <h3> elements, without attributes, balanced and never
// nested; every other element is replaced by its text, comments are dropped, and text is
// escaped (&, <, >) after its character references are read. Safe to place in a page as HTML.
std::string reduce_consent_html(std::string_view html);

}  // namespace veltrano::markup
