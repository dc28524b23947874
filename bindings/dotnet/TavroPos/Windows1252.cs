// SPDX-License-Identifier: MIT
// Windows-1252, the library's text encoding, without the platform's code-page tables (.NET Core and Mono
// without I18N.West have none): ASCII and U+00A0..U+00FF map to themselves, 27 characters to 0x80..0x9F, every
// other character (one per code point, surrogate pairs included) to "?".
using System.Collections.Generic;

namespace TavroPos
{
    public static class Windows1252
    {
        // Bytes 0x80..0x9F; '\0' marks the five bytes without a character.
        const string High = "\u20AC\0\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\0\u017D\0" +
                            "\0\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\0\u017E\u0178";
        static readonly Dictionary<char, byte> FromChar = BuildTable();

        static Dictionary<char, byte> BuildTable()
        {
            var table = new Dictionary<char, byte>();
            for (int i = 0; i < High.Length; i++)
                if (High[i] != '\0') table[High[i]] = (byte)(0x80 + i);
            return table;
        }

        /// <summary>The text as NUL-terminated Windows-1252 bytes; null stays null (the library refuses it).</summary>
        public static byte[] GetBytes(string text)
        {
            if (text == null) return null;
            var bytes = new List<byte>(text.Length + 1);
            for (int i = 0; i < text.Length; i++)
            {
                char c = text[i];
                byte b;
                if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
                    bytes.Add((byte)c);
                else if (FromChar.TryGetValue(c, out b))
                    bytes.Add(b);
                else
                {
                    if (char.IsHighSurrogate(c) && i + 1 < text.Length && char.IsLowSurrogate(text[i + 1])) i++;
                    bytes.Add((byte)'?');
                }
            }
            bytes.Add(0);
            return bytes.ToArray();
        }

        /// <summary>Windows-1252 bytes (up to a NUL, if any) as text.</summary>
        public static string GetString(byte[] bytes)
        {
            var chars = new System.Text.StringBuilder(bytes.Length);
            foreach (byte b in bytes)
            {
                if (b == 0) break;
                if (b >= 0x80 && b <= 0x9F)
                    chars.Append(High[b - 0x80] == '\0' ? '\uFFFD' : High[b - 0x80]);
                else
                    chars.Append((char)b);
            }
            return chars.ToString();
        }
    }
}
