#pragma once

#include <memory>

#include <juce_core/juce_core.h>

// Parses a web-service reply with expat, a parser made for hostile input, into
// the framework's element tree that the reply rules walk.
//
// A reply is refused (null) unless it is well-formed UTF-8 XML of at most
// maxBytes, nested at most maxDepth elements deep, without a document type
// declaration (and so without entity definitions) and without processing
// instructions other than the XML declaration. Attributes are dropped (no
// rule reads them); comments are skipped. Text becomes text elements, each
// run of character data between two tags one element; runs of white space
// alone are dropped, as the framework's own parser does.
class XmlReplyParser
{
public:
    static constexpr size_t maxBytes = 1 << 20;
    static constexpr int maxDepth = 32;

    static std::unique_ptr<juce::XmlElement> parse(const void* data, size_t size);
};
