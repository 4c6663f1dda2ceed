/*
 * Turns a web-service reply body into a juce::XmlElement tree by feeding it to expat in one call,
 * with static handlers that share a Builder through expat's user data. Start and end tags push and
 * pop the Builder's stack of open elements. Character data collects until the next tag and then
 * becomes a text child. The handlers for processing instructions, document type declarations and
 * entity declarations stop the parse. parse hands back the root only when expat finished without
 * error, nothing was refused and every opened element was closed again.
 */
#include "XmlReplyParser.h"

#include <vector>

#include <expat.h>

namespace
{
struct Builder
{
    XML_Parser parser = nullptr;
    // Owns the whole tree: each later element belongs to its parent through addChildElement, so
    // releasing this frees everything.
    std::unique_ptr<juce::XmlElement> root;
    // Raw pointers into the tree owned by root; valid only while root lives.
    std::vector<juce::XmlElement*> open;  // the elements being read, innermost last
    std::string text;                      // character data since the last tag
    bool refused = false;

    // The flag turns every later handler call into a no-op and makes parse return null whatever
    // status expat reports.
    void refuse()
    {
        refused = true;
        XML_StopParser(parser, XML_FALSE);
    }

    // A run such as "\n  " is dropped, while "abc" becomes a text child of the innermost open
    // element; text with no open element is discarded.
    void flushText()
    {
        if (text.empty())
            return;
        bool onlySpace = true;
        for (const char c : text)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                onlySpace = false;
        if (! onlySpace && ! open.empty())
            open.back()->addChildElement(
                juce::XmlElement::createTextElement(juce::String::fromUTF8(text.data(), (int) text.size())));
        text.clear();
    }

    static void start(void* data, const XML_Char* name, const XML_Char**)
    {
        auto& b = *static_cast<Builder*>(data);
        if (b.refused)
            return;
        // With maxDepth 32, the open stack already holds 32 elements when a 33rd nested start tag
        // arrives, so that tag is refused.
        if ((int) b.open.size() >= XmlReplyParser::maxDepth)
        {
            b.refuse();
            return;
        }
        // Flushing first keeps text that came before this tag ahead of the new child, in document
        // order.
        b.flushText();
        auto element = std::make_unique<juce::XmlElement>(juce::String::fromUTF8(name));
        auto* raw = element.get();
        // The first element becomes the owned root; later ones are released to their parent, and
        // raw stays valid because the parent now owns it.
        if (b.open.empty())
            b.root = std::move(element);
        else
            b.open.back()->addChildElement(element.release());
        b.open.push_back(raw);
    }

    static void end(void* data, const XML_Char*)
    {
        auto& b = *static_cast<Builder*>(data);
        if (b.refused)
            return;
        // Text before a closing tag belongs to the element being closed, so it is flushed before
        // the pop.
        b.flushText();
        if (! b.open.empty())
            b.open.pop_back();
    }

    static void characters(void* data, const XML_Char* s, int length)
    {
        auto& b = *static_cast<Builder*>(data);
        if (b.refused || length <= 0)
            return;
        // expat may split one run of text over several calls; appending here joins them into a
        // single text element.
        b.text.append(s, (size_t) length);
    }

    static void instruction(void* data, const XML_Char*, const XML_Char*)
    {
        static_cast<Builder*>(data)->refuse();
    }

    // Refusing any DOCTYPE means no entity definitions can ever be read.
    static void doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<Builder*>(data)->refuse();
    }

    static void entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                       const XML_Char*, const XML_Char*)
    {
        static_cast<Builder*>(data)->refuse();
    }
};
}

std::unique_ptr<juce::XmlElement> XmlReplyParser::parse(const void* data, size_t size)
{
    // An empty body or one over maxBytes (1 MiB) is turned away before a parser exists; the bound
    // also keeps the int cast in the XML_Parse call in range.
    if (data == nullptr || size == 0 || size > maxBytes)
        return nullptr;

    // The encoding is fixed to UTF-8, whatever the reply declares.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (parser == nullptr)
        return nullptr;
    Builder b;
    b.parser = parser;
    XML_SetUserData(parser, &b);
    XML_SetElementHandler(parser, Builder::start, Builder::end);
    XML_SetCharacterDataHandler(parser, Builder::characters);
    XML_SetProcessingInstructionHandler(parser, Builder::instruction);
    XML_SetStartDoctypeDeclHandler(parser, Builder::doctype);
    XML_SetEntityDeclHandler(parser, Builder::entity);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);

    // XML_TRUE marks this single chunk as the whole document.
    const auto status = XML_Parse(parser, static_cast<const char*>(data), (int) size, XML_TRUE);
    XML_ParserFree(parser);
    // A stopped or failed parse can leave elements open; such a partial tree is never returned.
    if (status != XML_STATUS_OK || b.refused || b.root == nullptr || ! b.open.empty())
        return nullptr;
    return std::move(b.root);
}
