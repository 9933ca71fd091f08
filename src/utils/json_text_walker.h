#pragma once

// Follows a JSON text one byte at a time without parsing it, to tell the
// bytes of its structure (brackets, braces, commas) from those of its strings.
class JsonTextWalker {
public:
    // Takes the next byte: true when it is outside every string (a quote that
    // opens or closes a string belongs to the string).
    bool structural(char c)
    {
        if (inString_) {
            if (escaped_)
                escaped_ = false;
            else if (c == '\\')
                escaped_ = true;
            else if (c == '"')
                inString_ = false;
            return false;
        }
        if (c == '"') {
            inString_ = true;
            return false;
        }
        return true;
    }

private:
    bool inString_ = false;
    bool escaped_ = false;
};
