// The manual page and the usage text must describe the same command line. The usage text is
// taken from the built binary (after a bad option, as a user sees it), the page from
// doc/vorn.1, so a new option or suffix added to one and not the other fails here.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_vorn.h"

namespace {

using Lines = std::vector<std::string>;

Lines split_lines(const std::string& text) {
    Lines lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string usage_text() {
    VornResult result = run_vorn({"-x"}, closed_input());
    EXPECT_EQ(result.status, 255) << "a bad option must be a usage error";
    return result.out;
}

Lines manual_lines() {
    std::ifstream file(VORN_MANUAL_PAGE);
    EXPECT_TRUE(file) << "cannot read " << VORN_MANUAL_PAGE;
    std::stringstream text;
    text << file.rdbuf();
    return split_lines(text.str());
}

// The words of a macro line after its name; double quotes group words.
Lines macro_arguments(const std::string& line) {
    Lines words;
    std::size_t i = line.find(' ');
    while (i != std::string::npos && i < line.size()) {
        while (i < line.size() && line[i] == ' ') {
            ++i;
        }
        if (i >= line.size()) {
            break;
        }
        std::string word;
        if (line[i] == '"') {
            std::size_t close = line.find('"', i + 1);
            word =
                line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            i = close == std::string::npos ? close : close + 1;
        } else {
            std::size_t end = line.find(' ', i);
            // An escaped space belongs to the word.
            while (end != std::string::npos && end > 0 && line[end - 1] == '\\') {
                end = line.find(' ', end + 1);
            }
            word = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end;
        }
        words.push_back(word);
    }
    return words;
}

// Drops the font changes and turns the few escapes the page uses into their characters.
std::string without_escapes(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        char kind = text[++i];
        if (kind == 'f') {
            ++i; // the font letter
        } else if (kind == '-' || kind == ' ') {
            plain += kind;
        } else if (kind == 'e') {
            plain += '\\';
        }
        // \& and anything else print nothing that matters here.
    }
    return plain;
}

// The text a line of the page shows. The font macros that alternate fonts (.BI, .RB ...) run
// their words together; .B and .I keep the spaces.
std::string shown_text(const std::string& line) {
    if (line.empty() || line[0] != '.') {
        return without_escapes(line);
    }
    std::string name = line.substr(1, line.find(' ') - 1);
    bool alternates = name == "BI" || name == "BR" || name == "IB" || name == "IR" ||
                      name == "RB" || name == "RI";
    std::string separator = alternates ? "" : " ";
    std::string text;
    for (const std::string& word : macro_arguments(line)) {
        text += (text.empty() ? "" : separator) + without_escapes(word);
    }
    return text;
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The tags of the .TP items in one section (.SH) or subsection (.SS) of the page, and the
// text of each item's body.
std::map<std::string, std::string> tagged_items(const Lines& page, const std::string& heading) {
    std::map<std::string, std::string> items;
    bool inside = false;
    std::string tag;
    for (std::size_t i = 0; i < page.size(); ++i) {
        const std::string& line = page[i];
        if (starts_with(line, ".SH") || starts_with(line, ".SS")) {
            if (inside) {
                break;
            }
            inside = shown_text(line) == heading;
            continue;
        }
        if (!inside) {
            continue;
        }
        if (starts_with(line, ".TP") && i + 1 < page.size()) {
            tag = shown_text(page[++i]);
            items[tag];
        } else if (starts_with(line, ".PP")) {
            tag.clear();
        } else if (!tag.empty()) {
            items[tag] += shown_text(line) + " ";
        }
    }
    return items;
}

// "+/-Number" in the usage text stands for the two options "+Number" and "-Number".
std::set<std::string> expand_sign(const std::string& option) {
    if (!starts_with(option, "+/-")) {
        return {option};
    }
    // Built by appending: GCC 12 warns wrongly (-Wrestrict) about "+" + std::string here.
    std::string plus(1, '+');
    std::string minus(1, '-');
    plus.append(option, 3);
    minus.append(option, 3);
    return {plus, minus};
}

// The options the usage text explains: the words that open its blocks (after the
// seven-space indent) and begin with a sign.
std::set<std::string> usage_options(const std::string& usage) {
    std::set<std::string> options;
    for (const std::string& line : split_lines(usage)) {
        if (line.size() > 7 && line.compare(0, 7, "       ") == 0 &&
            (line[7] == '-' || line[7] == '+')) {
            std::string word = line.substr(7, line.find(' ', 7) - 7);
            options.merge(expand_sign(word));
        }
    }
    return options;
}

// The top-level bracketed groups of the usage's command line that hold options.
std::set<std::string> bracketed_options(const std::string& command_line) {
    std::set<std::string> options;
    int depth = 0;
    std::string group;
    for (char c : command_line) {
        if (c == '[' && depth++ == 0) {
            group.clear();
            continue;
        }
        if (c == ']' && --depth == 0) {
            // A group may offer alternatives: "+Number[suffix] | -Number[suffix]".
            std::size_t start = 0;
            for (std::size_t bar; (bar = group.find(" | ", start)) != std::string::npos;
                 start = bar + 3) {
                options.merge(expand_sign(group.substr(start, bar - start)));
            }
            std::string last = group.substr(start);
            if (!last.empty() && (last[0] == '-' || last[0] == '+')) {
                options.merge(expand_sign(last));
            }
            continue;
        }
        if (depth > 0) {
            group += c;
        }
    }
    return options;
}

std::string without_suffix_mark(const std::string& tag) {
    std::size_t mark = tag.find("[suffix]");
    return mark == std::string::npos ? tag : tag.substr(0, mark);
}

TEST(ManualPage, ExplainsEveryOptionOfTheUsageText) {
    std::set<std::string> from_usage = usage_options(usage_text());
    // Guards the reading of the usage text itself: were it to find nothing, the comparison
    // below would pass on two empty sets.
    EXPECT_EQ(from_usage, (std::set<std::string>{"+Number", "-Number", "-f", "-r"}));

    std::set<std::string> from_page;
    for (const auto& [tag, body] : tagged_items(manual_lines(), "OPTIONS")) {
        from_page.insert(without_suffix_mark(tag));
    }
    EXPECT_EQ(from_page, from_usage) << "the OPTIONS section and the usage text differ";
}

TEST(ManualPage, SynopsisShowsTheOptionsOfTheUsageLine) {
    std::string usage_line;
    for (const std::string& line : split_lines(usage_text())) {
        if (starts_with(line, "       vorn ")) {
            usage_line = line;
        }
    }
    ASSERT_FALSE(usage_line.empty()) << "no command line in the usage text";
    std::set<std::string> from_usage = bracketed_options(usage_line);
    EXPECT_EQ(from_usage,
              (std::set<std::string>{"+Number[suffix]", "-Number[suffix]", "-f", "-r"}));

    Lines page = manual_lines();
    std::string synopsis;
    bool inside = false;
    for (const std::string& line : page) {
        if (starts_with(line, ".SH")) {
            if (inside) {
                break;
            }
            inside = shown_text(line) == "SYNOPSIS";
        } else if (inside) {
            synopsis += shown_text(line) + " ";
        }
    }
    EXPECT_EQ(bracketed_options(synopsis), from_usage) << "page synopsis: " << synopsis;
}

TEST(ManualPage, ExplainsEverySuffixOfTheUsageText) {
    // The usage text names the letters in one sentence, then says what each one counts:
    // "If b, then 'units' is 512-byte blocks."
    std::string usage = usage_text();
    std::string flat;
    for (const std::string& line : split_lines(usage)) {
        std::size_t first = line.find_first_not_of(' ');
        flat += (first == std::string::npos ? "" : line.substr(first)) + " ";
    }
    const std::string list_intro = "is one of ";
    std::size_t list_at = flat.find(list_intro);
    ASSERT_NE(list_at, std::string::npos) << "no suffix list in the usage text";
    std::set<std::string> from_usage;
    for (std::size_t i = list_at + list_intro.size(); i < flat.size() && flat[i] != '.'; ++i) {
        bool alone =
            std::islower(static_cast<unsigned char>(flat[i])) &&
            (i + 1 == flat.size() || !std::isalpha(static_cast<unsigned char>(flat[i + 1]))) &&
            !std::isalpha(static_cast<unsigned char>(flat[i - 1]));
        if (alone) {
            from_usage.insert(std::string(1, flat[i]));
        }
    }
    EXPECT_EQ(from_usage, (std::set<std::string>{"b", "c", "k", "l"}));

    std::map<std::string, std::string> from_page = tagged_items(manual_lines(), "Units");
    std::set<std::string> page_letters;
    for (const auto& [tag, body] : from_page) {
        page_letters.insert(tag);
    }
    EXPECT_EQ(page_letters, from_usage) << "the Units list and the usage text differ";

    // Each letter means the same in both: the page's entry holds the usage's key word, the
    // block size for the blocks, else the unit's name.
    for (const std::string& letter : from_usage) {
        SCOPED_TRACE("suffix " + letter);
        std::size_t at = flat.find("If " + letter + ",");
        if (at == std::string::npos) {
            at = flat.find("If " + letter + " ");
        }
        ASSERT_NE(at, std::string::npos) << "the usage text does not explain " << letter;
        std::size_t is_at = flat.find("'units' is ", at);
        ASSERT_NE(is_at, std::string::npos);
        std::string meaning = flat.substr(is_at + 11);
        meaning = meaning.substr(0, meaning.find_first_of(". "));
        std::string key = meaning.substr(0, meaning.find('-'));
        EXPECT_NE(from_page[letter].find(key), std::string::npos)
            << "the page says \"" << from_page[letter] << "\", the usage text \"" << meaning
            << "\"";
    }
}

} // namespace
