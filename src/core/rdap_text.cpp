/*
 * Turns an RDAP answer into indented "Key: value" lines for a reader. renderAnswer() parses the
 * body and hands it to Writer::object(), which prints the members it knows in a fixed order and is
 * entered again for nested entities and nameservers. Values without a wording of their own go to
 * generic(), which can print whatever JSON holds. The methods append to one shared `lines` vector,
 * so the order of calls is the order of the output. errorLines() uses the same Writer for a
 * request that failed.
 */
#include "core/rdap_text.h"

#include <algorithm>
#include <initializer_list>

#include "core/rdap_json.h"

namespace core::rdap {
namespace {

// Folds ASCII letters only. The sizes must be compared first, because this form of std::equal
// reads as many characters from `b` as `a` has.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto low = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
               return low(x) == low(y);
           });
}

// Members every object may carry that are written by name below, in the
// order the issue of whois users expects; anything else is shown as it is.
const std::initializer_list<const char*> knownMembers = {
    "objectClassName", "handle",       "ldhName",     "unicodeName", "status",
    "events",          "asEventActor", "nameservers", "secureDNS",   "port43",
    "startAddress",    "endAddress",   "ipVersion",   "cidr0_cidrs", "startAutnum",
    "endAutnum",       "name",         "type",        "country",     "parentHandle",
    "roles",           "vcardArray",   "publicIds",   "ipAddresses", "entities",
    "remarks",         "notices",      "links",       "lang",        "rdapConformance"};

// `key` is a std::string, so == compares the text and not the pointers.
bool isKnown(const std::string& key, std::initializer_list<const char*> skip) {
    for (const char* k : knownMembers)
        if (key == k) return true;
    for (const char* k : skip)
        if (key == k) return true;
    return false;
}

// Two spaces a level. The level must not be negative, as the cast would turn it into a huge
// length.
std::string indent(int level) {
    return std::string(static_cast<std::size_t>(2 * level), ' ');
}

// The parts between CR LF, LF or CR; at least one.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(at));
            return parts;
        }
        parts.push_back(text.substr(at, end - at));
        // CR LF is stepped over as one break; counted as two it would put an empty line between
        // the parts.
        at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

// Changes only an ASCII lower-case first letter, so text that starts with a UTF-8 sequence keeps
// its bytes.
std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 32);
    return text;
}

// The member that heads a nested object's block, as its line shows it (one of
// another type is shown in the block instead).
std::string headText(const Json& o, const char* key) {
    const Json* v = member(o, key);
    return v ? scalarText(*v).value_or("") : "";
}

// Collects the output. `level` is the nesting depth of a line throughout, and most methods simply
// add nothing when the member they look for is missing.
class Writer {
  public:
    std::vector<std::string> lines;

    // "Key: value" at a level; a value holding line breaks goes on over the
    // next lines, one level in, so no pane line ever holds a CR or LF.
    void fact(int level, std::string_view key, std::string_view value) {
        // A member's name comes from the answer too and may hold line breaks:
        // its parts go first, and the value follows the last one, a level in.
        if (key.find_first_of("\r\n") != std::string_view::npos) {
            // With the key "a\nb", the value "v" and level 0 this writes "a", and the code below
            // then writes "b: v" one level in.
            const auto parts = splitLines(key);
            for (std::size_t i = 0; i + 1 < parts.size(); ++i)
                lines.push_back(indent(i == 0 ? level : level + 1) + std::string(parts[i]));
            // Still valid after `parts` is gone, as it views the caller's key and not the vector.
            key = parts.back();
            ++level;
        }
        // Built in place: a large answer is tens of thousands of these.
        const std::size_t brk = value.find_first_of("\r\n");
        // Without a break `brk` is npos and this is the whole value.
        const std::string_view first = value.substr(0, brk);
        std::string line;
        line.reserve(static_cast<std::size_t>(2 * level) + key.size() + 2 + first.size());
        line.append(static_cast<std::size_t>(2 * level), ' ').append(key).push_back(':');
        // An empty value leaves "Key:" with no blank behind it, which is how the heading lines of
        // nested blocks are made.
        if (!first.empty()) line.append(1, ' ').append(first);
        lines.push_back(std::move(line));
        if (brk == std::string_view::npos) return;
        const auto parts = splitLines(value);
        // Starts at 1 because the first part already stands behind the key.
        for (std::size_t i = 1; i < parts.size(); ++i)
            lines.push_back(indent(level + 1) + std::string(parts[i]));
    }
    // Text without a key (the description lines of remarks and notices).
    void text(int level, std::string_view value) {
        // An empty value still adds a line, since splitLines() gives at least one part.
        for (std::string_view part : splitLines(value))
            lines.push_back(indent(level) + std::string(part));
    }

    void object(const Json& o, int level, const char* headed);

  private:
    // Passes over a value that is an array or object without a word; for its own members object()
    // shows those in its closing loop.
    void scalarFacts(const Json& o, int level, const char* key, const char* label) {
        const Json* v = member(o, key);
        if (!v) return;
        // A string is read by reference here, which spares the copy scalarText() would make.
        if (v->is_string()) return fact(level, label, v->get_ref<const std::string&>());
        if (auto t = scalarText(*v)) fact(level, label, *t);
    }
    // Writes one line for each element, so two roles give two "Role" lines. A value that is no
    // array is shown right here, which is why object() leaves "roles" and "status" out of its
    // closing loops.
    void listFacts(const Json& o, int level, const char* key, const char* label) {
        const Json* list = member(o, key);
        if (!list) return;
        if (!list->is_array()) return generic(level, label, *list);
        for (const Json& v : *list) {
            if (auto t = scalarText(v))
                fact(level, label, *t);
            else
                generic(level, label, v);
        }
    }
    void events(const Json& o, int level, const char* key);
    void nameservers(const Json& o, int level);
    void secureDns(const Json& o, int level);
    void cidrs(const Json& o, int level);
    void ipAddresses(const Json& o, int level);
    void entity(const Json& e, int level);
    void vcard(const Json& card, int level);
    void publicIds(const Json& o, int level);
    void remarks(const Json& o, int level, const char* key, const char* label);
    void links(const Json& o, int level);
    void unknownMembers(const Json& o, int level, std::initializer_list<const char*> skip = {});
    void generic(int level, std::string_view key, const Json& value);
};

// Shows a value of unknown shape. An array repeats its key for each item, and an object becomes a
// heading with its members a level in: {"a": {"b": [1, 2]}} gives "a:", then "b: 1" and "b: 2"
// below it. An empty array gives no line. The recursion is bounded because parseJson() refuses
// answers nested deeper than maxDepth.
void Writer::generic(int level, std::string_view key, const Json& value) {
    if (auto t = scalarText(value)) return fact(level, key, *t);
    if (value.is_array()) {
        for (const Json& item : value)
            generic(level, key, item);
        return;
    }
    fact(level, key, "");
    // Json keeps its members in a std::map, so they come out sorted by name and not in the order
    // of the answer.
    for (const auto& [k, v] : value.items())
        generic(level + 1, k, v);
}

void Writer::unknownMembers(const Json& o, int level, std::initializer_list<const char*> skip) {
    for (const auto& [key, value] : o.items())
        if (!isKnown(key, skip)) generic(level, key, value);
}

// Serves both "events" and "asEventActor", whose items have the same form. The action becomes the
// key of the line: "last changed" is shown as "Last changed:" followed by the date.
void Writer::events(const Json& o, int level, const char* key) {
    const Json* list = arrayMember(o, key);
    if (!list) return;
    for (const Json& e : *list) {
        const auto action = stringMember(e, "eventAction");
        const auto date = stringMember(e, "eventDate");
        // Without an action there is nothing to use as the key, so the whole item is shown under
        // the member's name instead.
        if (!action || !e.is_object()) {
            generic(level, key, e);
            continue;
        }
        std::string value = date.value_or("");
        if (auto actor = stringMember(e, "eventActor")) value += " by " + *actor;
        fact(level, capitalised(*action), value);
        // What the line above does not use goes below it, one level in.
        for (const auto& [k, v] : e.items())
            if (k != "eventAction" && k != "eventDate" && k != "eventActor")
                generic(level + 1, k, v);
    }
}

void Writer::ipAddresses(const Json& o, int level) {
    const Json* ips = member(o, "ipAddresses");
    if (!ips) return;
    if (!ips->is_object()) return generic(level, "ipAddresses", *ips);
    // generic() repeats the label for each address, so a "v4" array of two gives two "IPv4
    // address" lines.
    for (const auto& [k, v] : ips->items()) {
        if (k == "v4")
            generic(level, "IPv4 address", v);
        else if (k == "v6")
            generic(level, "IPv6 address", v);
        else
            generic(level, k, v);
    }
}

void Writer::nameservers(const Json& o, int level) {
    const Json* list = arrayMember(o, "nameservers");
    if (!list) return;
    for (const Json& ns : *list) {
        if (!ns.is_object()) {
            generic(level, "nameservers", ns);
            continue;
        }
        // The name stands on the heading line, and passing "ldhName" on keeps object() from
        // printing it a second time inside the block.
        fact(level, "Nameserver", headText(ns, "ldhName"));
        object(ns, level + 1, "ldhName");
    }
}

void Writer::secureDns(const Json& o, int level) {
    const Json* dns = member(o, "secureDNS");
    if (!dns) return;
    if (!dns->is_object()) return generic(level, "secureDNS", *dns);
    // Booleans get words here because a bare "true" would not tell a reader what is signed.
    if (const Json* d = member(*dns, "delegationSigned"); d && d->is_boolean())
        fact(level, "DNSSEC", d->get<bool>() ? "signed delegation" : "unsigned delegation");
    if (const Json* z = member(*dns, "zoneSigned"); z && z->is_boolean())
        fact(level, "Zone signed", z->get<bool>() ? "yes" : "no");
    scalarFacts(*dns, level, "maxSigLife", "Maximum signature life");
    // Each row gives the member that holds the records, the prefix for their labels, and the
    // fields as pairs of JSON name and label. Fields are printed in the order of the table, so a
    // "keyTag" in "dsData" comes out as "DS key tag".
    const struct {
        const char* member;
        const char* prefix;
        std::initializer_list<std::pair<const char*, const char*>> fields;
    } records[] = {
        {"dsData",
         "DS",
         {{"keyTag", "key tag"},
          {"algorithm", "algorithm"},
          {"digestType", "digest type"},
          {"digest", "digest"}}},
        {"keyData",
         "DNSKEY",
         {{"flags", "flags"},
          {"protocol", "protocol"},
          {"algorithm", "algorithm"},
          {"publicKey", "public key"}}},
    };
    for (const auto& r : records) {
        const Json* list = member(*dns, r.member);
        if (!list) continue;
        if (!list->is_array()) {
            generic(level, r.member, *list);
            continue;
        }
        for (const Json& rec : *list) {
            if (!rec.is_object()) {
                generic(level, r.member, rec);
                continue;
            }
            // The joined label is a temporary that lives until the call returns, which is enough
            // as fact() copies it into the line.
            for (const auto& [k, label] : r.fields)
                scalarFacts(rec, level, k, (std::string(r.prefix) + ' ' + label).c_str());
            // Fields outside the table are set one level deeper than the record's own lines. A
            // "keyData" object nested in a DS record is shown this way.
            for (const auto& [k, v] : rec.items()) {
                bool known = false;
                for (const auto& f : r.fields)
                    known = known || k == f.first;
                if (!known) generic(level + 1, k, v);
            }
        }
    }
    // The names left out are those handled above. One that gets its own wording there must be
    // added here too, or it is shown twice.
    for (const auto& [k, v] : dns->items())
        if (k != "delegationSigned" && k != "zoneSigned" && k != "maxSigLife" && k != "dsData" &&
            k != "keyData")
            generic(level, k, v);
}

void Writer::cidrs(const Json& o, int level) {
    const Json* list = arrayMember(o, "cidr0_cidrs");
    if (!list) return;
    for (const Json& c : *list) {
        auto prefix = stringMember(c, "v4prefix");
        if (!prefix) prefix = stringMember(c, "v6prefix");
        const Json* length = member(c, "length");
        // The parser stores a whole number without a minus sign as unsigned, so a negative,
        // fractional or quoted length fails this test and the item is shown as it is.
        if (prefix && length && length->is_number_unsigned())
            fact(level, "CIDR", *prefix + "/" + length->dump());
        else
            generic(level, "cidr0_cidrs", c);
    }
}

void Writer::vcard(const Json& card, int level) {
    // jCard (RFC 7095): ["vcard", [[name, params, type, value...], ...]]
    if (!card.is_array() || card.size() != 2 || !card[1].is_array())
        return generic(level, "vcardArray", card);
    for (const Json& prop : card[1]) {
        // The indexes used below rest on this check: 0 is the name, 1 the parameters, 2 the value
        // type, and the values start at 3.
        if (!prop.is_array() || prop.size() < 4 || !prop[0].is_string()) {
            generic(level, "vcard", prop);
            continue;
        }
        const std::string name = prop[0].get<std::string>();
        // This is the version of the vCard format and says nothing about the contact.
        if (name == "version") continue;
        const Json& params = prop[1];
        // Every value, components of a structured one joined by ", ".
        std::string value;
        // Empty components are dropped, so an address with no post office box does not start with
        // a comma.
        auto add = [&value](const std::string& part) {
            if (part.empty()) return;
            if (!value.empty()) value += ", ";
            value += part;
        };
        // A structured value is an array whose components may be arrays themselves, such as an
        // address with two street lines, hence the nested loops.
        for (std::size_t i = 3; i < prop.size(); ++i) {
            if (auto t = scalarText(prop[i])) {
                add(*t);
            } else if (prop[i].is_array()) {
                for (const Json& part : prop[i]) {
                    if (auto p = scalarText(part))
                        add(*p);
                    else if (part.is_array())
                        for (const Json& sub : part)
                            if (auto s = scalarText(sub)) add(*s);
                }
            }
        }
        // An address may come as free text in the "label" parameter with its components left
        // empty. Where there is one it replaces the joined components, and fact() spreads its line
        // breaks over several lines.
        if (name == "adr")
            if (auto label = stringMember(params, "label")) value = *label;
        bool fax = false;
        // The parameter is a string for one type and an array for several; "fax" anywhere in the
        // array is enough. member() gives null when the parameters are no object.
        if (const Json* type = member(params, "type")) {
            if (type->is_string()) fax = equalsNoCase(type->get<std::string>(), "fax");
            if (type->is_array())
                for (const Json& t : *type)
                    fax = fax || (t.is_string() && equalsNoCase(t.get<std::string>(), "fax"));
        }
        // Telephone values may be written as tel: URIs; only the number is shown.
        if (name == "tel" && value.substr(0, 4) == "tel:") value.erase(0, 4);
        static const std::pair<const char*, const char*> labels[] = {
            {"fn", "Name"},       {"org", "Organisation"},   {"adr", "Address"}, {"email", "Email"},
            {"tel", "Telephone"}, {"kind", "Kind"},          {"title", "Title"}, {"role", "Role"},
            {"url", "URL"},       {"contact-uri", "Contact"}};
        // A property missing from the table keeps its own name as the label.
        std::string label = name;
        for (const auto& [n, l] : labels)
            if (name == n) label = l;
        // Has to follow the table lookup, which has just set "Telephone".
        if (name == "tel" && fax) label = "Fax";
        fact(level, label, value);
    }
}

// The type of the identifier is itself the key of the line. It comes from the answer, so fact()
// has to cope with line breaks in it. The identifier may be a number as well as a string.
void Writer::publicIds(const Json& o, int level) {
    const Json* list = arrayMember(o, "publicIds");
    if (!list) return;
    for (const Json& id : *list) {
        const auto type = stringMember(id, "type");
        const Json* identifier = member(id, "identifier");
        const auto value = identifier ? scalarText(*identifier) : std::nullopt;
        if (type && value)
            fact(level, *type, *value);
        else
            generic(level, "publicIds", id);
    }
}

// object() calls this for each nested entity and is called back for its members, so an entity
// within an entity is set one level further in.
void Writer::entity(const Json& e, int level) {
    fact(level, "Entity", headText(e, "handle"));
    object(e, level + 1, "handle");
}

void Writer::remarks(const Json& o, int level, const char* key, const char* label) {
    const Json* list = arrayMember(o, key);
    if (!list) return;
    for (const Json& r : *list) {
        if (!r.is_object()) {
            generic(level, key, r);
            continue;
        }
        // The heading is written even without a title, so the description below it always has a
        // line to belong to.
        fact(level, label, stringMember(r, "title").value_or(""));
        // The description is normally an array of lines, but a single string is taken too.
        if (const Json* d = member(r, "description")) {
            if (auto t = scalarText(*d))
                text(level + 1, *t);
            else if (d->is_array())
                for (const Json& line : *d) {
                    if (auto t = scalarText(line)) text(level + 1, *t);
                }
        }
        scalarFacts(r, level + 1, "type", "Type");
        links(r, level + 1);
        // As in secureDns(), the names left out here have to match the ones handled above.
        for (const auto& [k, v] : r.items())
            if (k != "title" && k != "description" && k != "type" && k != "links")
                generic(level + 1, k, v);
    }
}

void Writer::links(const Json& o, int level) {
    const Json* list = arrayMember(o, "links");
    if (!list) return;
    for (const Json& l : *list) {
        const auto href = stringMember(l, "href");
        if (!href) {
            generic(level, "links", l);
            continue;
        }
        std::string value = *href;
        // The relation follows the address in brackets, as in "(self)".
        if (auto rel = stringMember(l, "rel")) value += " (" + *rel + ")";
        fact(level, "Link", value);
    }
}

// `headed`: the member already shown on the line that heads a nested object
// (an entity's handle, a nameserver's name), whose class that line names too.
void Writer::object(const Json& o, int level, const char* headed) {
    // A std::string, so that the comparisons below look at the text and not at pointers. `headed`
    // is null for the outermost object, the only one that prints its class.
    const std::string head = headed ? headed : "";
    if (!headed) scalarFacts(o, level, "objectClassName", "Object class");
    if (head != "handle") scalarFacts(o, level, "handle", "Handle");
    if (head != "ldhName") scalarFacts(o, level, "ldhName", "LDH name");
    scalarFacts(o, level, "unicodeName", "Unicode name");
    listFacts(o, level, "roles", "Role");
    if (const Json* card = member(o, "vcardArray")) vcard(*card, level);
    publicIds(o, level);
    listFacts(o, level, "status", "Status");
    events(o, level, "events");
    events(o, level, "asEventActor");
    nameservers(o, level);
    ipAddresses(o, level);
    secureDns(o, level);
    scalarFacts(o, level, "port43", "Whois server");
    scalarFacts(o, level, "startAddress", "Start address");
    scalarFacts(o, level, "endAddress", "End address");
    cidrs(o, level);
    scalarFacts(o, level, "ipVersion", "IP version");
    scalarFacts(o, level, "startAutnum", "Start AS number");
    scalarFacts(o, level, "endAutnum", "End AS number");
    scalarFacts(o, level, "name", "Name");
    scalarFacts(o, level, "type", "Type");
    scalarFacts(o, level, "country", "Country");
    scalarFacts(o, level, "parentHandle", "Parent handle");
    scalarFacts(o, level, "lang", "Language");
    // Nested entities come after the object's own facts, as their blocks can be long and would
    // tear those facts apart.
    if (const Json* list = arrayMember(o, "entities"))
        for (const Json& e : *list) {
            if (e.is_object())
                entity(e, level);
            else
                generic(level, "entities", e);
        }
    // Prints what `knownMembers` does not list. A member given its own line in this method must be
    // added to that list, or it appears twice; one listed there without a line here is not shown
    // by this call.
    unknownMembers(o, level);
    remarks(o, level, "remarks", "Remark");
    remarks(o, level, "notices", "Notice");
    links(o, level);
    // Known members of a type they may not have are still shown, not lost.
    for (const char* key : {"objectClassName", "handle", "ldhName", "unicodeName", "port43",
                            "startAddress", "endAddress", "ipVersion", "startAutnum", "endAutnum",
                            "name", "type", "country", "parentHandle", "lang"})
        if (const Json* v = member(o, key); v && !scalarText(*v)) generic(level, key, *v);
    // These are read through arrayMember(), which treats another type like a missing member.
    // Members whose own method already falls back to generic(), such as "ipAddresses" and
    // "secureDNS", are not in the list, as they would be shown twice.
    for (const char* key : {"events", "asEventActor", "nameservers", "cidr0_cidrs", "entities",
                            "remarks", "notices", "links", "publicIds"})
        if (const Json* v = member(o, key); v && !v->is_array()) generic(level, key, *v);
}

// Finds where a domain answer refers the reader for more, typically from the registry to the
// registrar. The result is empty when the document is no domain or has no fitting link.
std::string relatedRdapLink(const Json& doc) {
    // An empty optional is unequal to the string too, so an answer without a class also stops
    // here.
    if (stringMember(doc, "objectClassName") != "domain") return {};
    const Json* list = arrayMember(doc, "links");
    if (!list) return {};
    for (const Json& l : *list) {
        const auto rel = stringMember(l, "rel");
        const auto type = stringMember(l, "type");
        const auto href = stringMember(l, "href");
        if (rel && type && href && equalsNoCase(*rel, "related") &&
            equalsNoCase(*type, "application/rdap+json") && href->size() > 8 &&
            equalsNoCase(href->substr(0, 8), "https://"))
            return *href; // the first record only, as whois clients follow one referral
    }
    return {};
}

// Used when the response brought no reason phrase, as HTTP/2 has none. A status outside the table
// gives nothing, and errorLines() then shows the number alone.
std::string standardReason(int status) {
    static const std::pair<int, const char*> reasons[] = {{400, "Bad Request"},
                                                          {401, "Unauthorized"},
                                                          {403, "Forbidden"},
                                                          {404, "Not Found"},
                                                          {405, "Method Not Allowed"},
                                                          {406, "Not Acceptable"},
                                                          {410, "Gone"},
                                                          {422, "Unprocessable Content"},
                                                          {429, "Too Many Requests"},
                                                          {500, "Internal Server Error"},
                                                          {501, "Not Implemented"},
                                                          {502, "Bad Gateway"},
                                                          {503, "Service Unavailable"},
                                                          {504, "Gateway Timeout"}};
    for (const auto& [code, text] : reasons)
        if (code == status) return text;
    return {};
}

} // namespace

Answer renderAnswer(std::string_view body) {
    Answer answer;
    Arena arena;
    ArenaScope scope(arena); // before the document, so it outlives it
    std::optional<Json> doc = parseJson(body, answer.error);
    if (!doc) return answer;
    // Valid JSON can still be an array or a bare scalar, which object() has no members to read
    // from.
    if (!doc->is_object()) {
        answer.error = "the answer is no RDAP object";
        return answer;
    }
    Writer w;
    w.object(*doc, 0, nullptr);
    // The lines are ordinary strings that own their text, so they stay valid when the document and
    // its arena go at the end of this function.
    answer.lines = std::move(w.lines);
    answer.relatedUrl = relatedRdapLink(*doc);
    return answer;
}

// The first line is written whatever the body holds. With status 404 and no reason it reads "RDAP
// error: 404 Not Found".
std::vector<std::string> errorLines(int status, std::string_view reason, std::string_view body) {
    std::string head = "RDAP error: " + std::to_string(status);
    const std::string why = reason.empty() ? standardReason(status) : std::string(reason);
    if (!why.empty()) head += " " + why;
    Writer w;
    w.lines.push_back(head);
    // A failed request may come with HTML or nothing at all as its body, so a parse error here is
    // no news; the status line stands alone then.
    std::string ignored;
    Arena arena;
    ArenaScope scope(arena);
    // `doc` belongs to the if statement and is destroyed at its end, while `scope` is still in
    // force, as ArenaScope requires.
    if (const auto doc = parseJson(body, ignored); doc && doc->is_object()) {
        // An RDAP error object carries its explanation in "title" and "description"; both go one
        // level in, below the status line.
        if (auto title = stringMember(*doc, "title")) w.text(1, *title);
        if (const Json* d = arrayMember(*doc, "description"))
            for (const Json& line : *d)
                if (auto t = scalarText(line)) w.text(1, *t);
    }
    return w.lines;
}

} // namespace core::rdap
