/*
 * Stands in for the desktop when tavrin-cli drives a page: messages and questions go to the error
 * stream, and the actions that would need a person or another program are refused. The constructor
 * settles once, from the verb's question rule and the options given, which answer every Yes/No
 * question gets and a sentence explaining why. systemMessageBox then only prints the question and
 * that fixed answer. Each refusal goes through refuse, which writes one line with the verb's
 * prefix.
 */
#include "cli/cli_platform.h"

namespace tavrin::cli {

CliPlatform::CliPlatform(std::ostream& err, const VerbSpec& verb, const ParsedArgs& given)
    : m_err(err), m_prefix("tavrin-cli " + std::string(verb.name)) {
    const QuestionRule& rule = verb.questions;
    const bool other = !rule.otherWith.empty() && given.has(rule.otherWith);
    // Giving the rule's otherWith option flips its answer. With answer true and the option given,
    // questions get No. With answer false and the option given, they get Yes.
    m_yes = rule.answer != other;
    const char* const answer = rule.answer ? "是" : "否";
    m_rule = "命令行中没有人回答, 按规则回答“" + std::string(answer) + "”";
    if (!rule.otherWith.empty())
        m_rule +=
            other ? " (已给出 " + std::string(rule.otherWith) + ", 故回答“" + (m_yes ? "是" : "否") + "”)"
                  : " (给出 " + std::string(rule.otherWith) + " 时回答“" + (rule.answer ? "否" : "是") + "”)";
}

void CliPlatform::showMessage(const std::string& title, const std::string& text, int, ui::OnClose onClose) {
    if (!title.empty()) m_err << title << ": ";
    m_err << text << "\n";
    // An EndProgram message does not exit here: endProcess only records status 0, which endedWith
    // then reports.
    if (onClose == ui::OnClose::EndProgram) endProcess(0);
}

ui::MessageAnswer CliPlatform::systemMessageBox(const std::string& caption, const std::string& text,
                                                ui::MessageIcon, ui::MessageButtons buttons) {
    // Any box other than Yes/No is printed as a plain message and counted as Ok.
    if (buttons != ui::MessageButtons::YesNo) {
        showMessage(caption, text, 0, ui::OnClose::Return);
        return ui::MessageAnswer::Ok;
    }
    m_err << m_prefix << ": 问题: " << (caption.empty() ? "" : caption + ": ") << text << "\n";
    m_err << m_prefix << ": 回答: " << (m_yes ? "是" : "否") << " (" << m_rule << ")\n";
    return m_yes ? ui::MessageAnswer::Yes : ui::MessageAnswer::No;
}

void CliPlatform::refuse(const std::string& what, const std::string& which) {
    m_err << m_prefix << ": 命令行中不" << what << ": " << which << "\n";
}

bool CliPlatform::openUrl(const std::string& url) {
    refuse("打开网址", url);
    return false;
}

bool CliPlatform::openFile(const std::filesystem::path& file) {
    refuse("打开文件", file.string());
    return false;
}

bool CliPlatform::startProgram(const std::filesystem::path& program, const std::vector<std::string>&) {
    refuse("启动程序", program.string());
    return false;
}

std::vector<std::filesystem::path> CliPlatform::openFilesDialog(const std::string& title,
                                                                const std::filesystem::path&,
                                                                const std::vector<ui::FileFilter>&) {
    refuse("显示对话框, 视为取消", title);
    return {};
}

std::filesystem::path CliPlatform::saveFileDialog(const std::string& title, const std::filesystem::path&,
                                                  const std::vector<ui::FileFilter>&) {
    refuse("显示对话框, 视为取消", title);
    return {};
}

std::filesystem::path CliPlatform::folderDialog(const std::string& title) {
    refuse("显示对话框, 视为取消", title);
    return {};
}

}  // namespace tavrin::cli
