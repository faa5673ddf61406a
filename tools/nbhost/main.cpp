// nbhost: try a NeoBook plug-in module without NeoBook.
//   nbhost PLUGIN                      identity and catalogue
//   nbhost PLUGIN ACTION [ARG...]      run one action; print its flag and every variable written
//   nbhost PLUGIN --script FILE        run a script file, one host script line per line
// Options before PLUGIN: --title TEXT (the publication title, variable PubTitle).
// Exit code: 0 done (action answered 1), 1 the action answered 0, 2 bad use or a plug-in
// that does not load.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nbhost.h"

namespace {

const char* kind_name(std::uint8_t code) {
    switch (code) {
        case 1: return "text";
        case 3: return "number";
        case 6: return "variable";
        default: return "?";
    }
}

void print_catalogue(const nbhost::Host& h) {
    std::printf("Title: %s\nPublisher: %s\nHint: %s\n", h.title.c_str(), h.publisher.c_str(), h.hint.c_str());
    for (const auto& e : h.catalogue) {
        if (e.number == 0) {
            std::printf("\n%s\n", e.name.c_str());
            continue;
        }
        std::string params;
        for (int i = 0; i < e.count && i < static_cast<int>(e.codes.size()); ++i) {
            if (i) params += ", ";
            params += kind_name(e.codes[i]);
        }
        std::printf("  %3d %s(%s)\n      %s\n", e.number, e.name.c_str(), params.c_str(), e.hint.c_str());
    }
}

// Texts go out with fwrite: values can be many megabytes, and printf's %s moves them slowly.
void put(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void print_writes(const nbhost::Host& h, std::size_t first) {
    for (std::size_t i = first; i < h.events.size(); ++i) {
        const auto& ev = h.events[i];
        if (ev.kind == nbhost::Event::SetVar) {
            put("  " + ev.name + " = ");
            put(ev.value);
            put("\n");
        }
        if (ev.kind == nbhost::Event::PlayScript) {
            put("  script: ");
            put(ev.name);
            put("\n");
        }
    }
}

void on_action(nbhost::Host& h, const nbhost::CatalogueEntry& e, std::int32_t result, std::size_t first) {
    std::printf("%s -> %d\n", e.name.c_str(), result);
    print_writes(h, first);
}

int usage() {
    std::fprintf(stderr,
                 "usage: nbhost [--title TEXT] PLUGIN\n"
                 "       nbhost [--title TEXT] PLUGIN ACTION [ARG...]\n"
                 "       nbhost [--title TEXT] PLUGIN --script FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int i = 1;
    std::string title;
    bool has_title = false;
    while (i < argc && std::strncmp(argv[i], "--", 2) == 0) {
        if (std::strcmp(argv[i], "--title") == 0 && i + 1 < argc) {
            title = argv[i + 1];
            has_title = true;
            i += 2;
        } else {
            return usage();
        }
    }
    if (i >= argc) return usage();

    nbhost::Host host;
    if (has_title) host.set("PubTitle", title);
    std::string error;
    if (!host.load(argv[i], &error)) {
        std::fprintf(stderr, "nbhost: %s\n", error.c_str());
        return 2;
    }
    host.create_windows();
    host.start();
    ++i;

    if (i >= argc) {
        print_catalogue(host);
        return 0;
    }
    if (std::strcmp(argv[i], "--script") == 0) {
        if (i + 2 != argc) return usage();
        host.clear_events();
        host.on_action = on_action;
        if (!host.run_script_file(argv[i + 1], &error)) {
            std::fprintf(stderr, "nbhost: %s", error.c_str());
            return 2;
        }
        return 0;
    }

    const nbhost::CatalogueEntry* e = host.find_action(argv[i]);
    if (!e) {
        std::fprintf(stderr, "nbhost: unknown action: %s\n", argv[i]);
        return 2;
    }
    std::vector<std::string> params(argv + i + 1, argv + argc);
    if (params.size() != static_cast<std::size_t>(e->count)) {
        std::fprintf(stderr, "nbhost: %s takes %d parameter(s), not %zu\n", e->name.c_str(), e->count, params.size());
        return 2;
    }
    host.clear_events();
    std::int32_t result = host.exec(e->number, params);
    on_action(host, *e, result, 0);
    return result ? 0 : 1;
}
