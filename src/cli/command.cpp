#include "cli/command.h"

#include <charconv>

namespace tavrin::cli {

bool Command::wantsHelp(const CliArgs& args) {
    for (const auto& a : args) {
        if (a == "--") break;
        if (a == "-h" || a == "--help") return true;
    }
    return false;
}

int Command::help() {
    m_ctx.out << m_help;
    return kOk;
}

int Command::usage(std::string_view message, bool withHelp) {
    if (!message.empty()) m_ctx.err << m_prefix << ": " << message << "\n";
    if (withHelp || message.empty()) m_ctx.err << m_help;
    return kUsage;
}

int Command::fail(std::string_view message) {
    m_ctx.out.flush();  // what was printed before the failure comes first
    m_ctx.err << m_prefix << ": " << message << "\n";
    return kFailed;
}

bool ArgReader::done() const {
    const bool endOfOptions = !m_optionsDone && m_next < m_args.size() && m_args[m_next] == "--";
    return m_next + (endOfOptions ? 1 : 0) >= m_args.size();
}

ArgReader::Arg ArgReader::next() {
    if (!m_optionsDone && m_args[m_next] == "--") {
        m_optionsDone = true;
        ++m_next;
    }
    Arg arg{m_args[m_next++], std::nullopt, false};
    if (m_optionsDone || arg.text.size() < 2 || arg.text[0] != '-') return arg;
    arg.option = true;
    if (const auto eq = arg.text.find('='); eq != std::string::npos) {
        arg.value = arg.text.substr(eq + 1);
        arg.text.resize(eq);
    }
    return arg;
}

std::optional<std::string> ArgReader::value(const Arg& option) {
    if (option.value) return option.value;
    if (m_next >= m_args.size()) return std::nullopt;
    return m_args[m_next++];
}

Number parseNumber(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ptr != end || text.empty()) return {};
    if (ec == std::errc::result_out_of_range) return {std::nullopt, "超出范围"};
    if (ec != std::errc()) return {};
    return {value, ""};
}

}  // namespace tavrin::cli
