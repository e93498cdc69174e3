#include "platform/persistence/Predicate.h"

#include <array>
#include <cctype>

namespace persistence {

namespace {

enum class TokenKind { Attribute, Operator, Placeholder, And, End, Unknown };

struct Token {
    TokenKind kind{TokenKind::End};
    std::string_view text;
};

bool isNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : m_text{text} {}

    Token next() {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) {
            ++m_at;
        }
        if (m_at == m_text.size()) {
            return {TokenKind::End, {}};
        }
        const auto start = m_at;
        const char c = m_text[m_at];
        if (isNameStart(c)) {
            while (m_at < m_text.size() && isNameChar(m_text[m_at])) {
                ++m_at;
            }
            const auto word = m_text.substr(start, m_at - start);
            return {word == "and" || word == "AND" ? TokenKind::And : TokenKind::Attribute, word};
        }
        if (c == '%' && m_at + 1 < m_text.size()) {
            m_at += 2;
            return {TokenKind::Placeholder, m_text.substr(start, 2)};
        }
        constexpr std::array<std::string_view, 7> operators{">=", "<=", "==", "!=", ">", "<", "="};
        for (const auto op : operators) {
            if (m_text.substr(m_at, op.size()) == op) {
                m_at += op.size();
                return {TokenKind::Operator, op};
            }
        }
        if (m_text.substr(m_at, 2) == "&&") {
            m_at += 2;
            return {TokenKind::And, m_text.substr(start, 2)};
        }
        ++m_at;
        return {TokenKind::Unknown, m_text.substr(start, 1)};
    }

private:
    std::string_view m_text;
    std::size_t m_at{0};
};

std::string sqlOperatorFor(std::string_view op) {
    if (op == "==" || op == "=") {
        return "=";
    }
    if (op == "!=") {
        return "<>";
    }
    return std::string{op};
}

} // namespace

Predicate Predicate::withFormat(std::string_view format, std::vector<Value> arguments) {
    Predicate predicate;
    predicate.m_arguments = std::move(arguments);
    Tokenizer tokens{format};
    for (;;) {
        const auto attribute = tokens.next();
        const auto op = tokens.next();
        const auto placeholder = tokens.next();
        if (attribute.kind != TokenKind::Attribute || op.kind != TokenKind::Operator ||
            placeholder.kind != TokenKind::Placeholder) {
            predicate.m_error =
                "expected <attribute> <operator> %<value> in \"" + std::string{format} + "\"";
            return predicate;
        }
        predicate.m_comparisons.push_back({std::string{attribute.text}, sqlOperatorFor(op.text)});
        const auto joiner = tokens.next();
        if (joiner.kind == TokenKind::End) {
            break;
        }
        if (joiner.kind != TokenKind::And) {
            predicate.m_error =
                "expected \"and\" after a comparison in \"" + std::string{format} + "\"";
            return predicate;
        }
    }
    if (predicate.m_comparisons.size() != predicate.m_arguments.size()) {
        predicate.m_error = std::to_string(predicate.m_comparisons.size()) + " placeholders but " +
                            std::to_string(predicate.m_arguments.size()) + " arguments in \"" +
                            std::string{format} + "\"";
    }
    return predicate;
}

bool Predicate::sqlCondition(const Entity& entity, std::string& sql, std::string& error) const {
    if (!m_error.empty()) {
        error = m_error;
        return false;
    }
    sql.clear();
    for (const auto& comparison : m_comparisons) {
        const auto index = entity.indexOfAttribute(comparison.attribute);
        if (!index) {
            error = "entity " + entity.name() + " has no attribute " + comparison.attribute;
            return false;
        }
        if (!sql.empty()) {
            sql += " AND ";
        }
        sql += entity.attributes()[*index].column + " " + comparison.sqlOperator + " ?";
    }
    return true;
}

} // namespace persistence
