// gif.cpp -- the animated GIF: its pictures cut, paletted, LZW-coded, and the file
// written out.
#include "gif.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

namespace gif {

// Byte by byte: GCC 12 misreads vector::insert at the end as an overflow.
void Gif::anexa(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; i++) dados.push_back(p[i]);
}
void Gif::anexa(std::initializer_list<uint8_t> b) {
    for (uint8_t c : b) dados.push_back(c);
}

// Low byte first, so 1024 goes out as 0x00 0x04. Anything above 65535 would lose its high bits.
void Gif::u16(int v) {
    dados.push_back(static_cast<uint8_t>(v & 0xff));
    dados.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

void Gif::inicio(int w, int h) {
    anexa({'G', 'I', 'F', '8', '9', 'a'});
    u16(w);
    u16(h);
    anexa({0x00, 0x00, 0x00});  // no global palette
    // Loop for ever.
    const uint8_t netscape[] = {0x21, 0xff, 0x0b, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                                '2', '.', '0', 0x03, 0x01, 0x00, 0x00, 0x00};
    anexa(netscape, sizeof netscape);
}

// Each index in idx must be below 1 << bits_min. With bits_min 2, code 4 clears the table, 5 ends
// the data, 6 is the first free one and codes start 3 bits wide.
void Gif::lzw(const std::vector<uint8_t>& idx, int bits_min) {
    dados.push_back(static_cast<uint8_t>(bits_min));
    std::vector<uint8_t> bloco;
    uint32_t acc = 0;
    int nacc = 0;
    auto emite = [&](int codigo, int bits) {
        // Codes are packed from the low bit up. Fewer than 8 bits stay in acc between calls, so
        // with a 12-bit code it holds at most 19.
        acc |= static_cast<uint32_t>(codigo) << nacc;
        nacc += bits;
        while (nacc >= 8) {
            bloco.push_back(static_cast<uint8_t>(acc & 0xff));
            acc >>= 8;
            nacc -= 8;
            // A sub-block's length is one byte, so a block goes out as soon as it holds 255.
            if (bloco.size() == 255) {
                dados.push_back(255);
                anexa(bloco.data(), bloco.size());
                bloco.clear();
            }
        }
    };
    const int limpa = 1 << bits_min, fim = limpa + 1;
    std::map<std::pair<int, int>, int> tabela;
    int proximo = fim + 1, bits = bits_min + 1;
    emite(limpa, bits);
    int atual = -1;
    for (uint8_t c : idx) {
        if (atual < 0) {
            atual = c;
            continue;
        }
        auto it = tabela.find({atual, c});
        if (it != tabela.end()) {
            atual = it->second;
            continue;
        }
        emite(atual, bits);
        if (proximo < 4096) {
            tabela[{atual, c}] = proximo++;
            // The width grows once the newest code needs it: from 3 bits, adding code 7 changes
            // nothing, while adding code 8 makes proximo 9 and the next code 4 bits wide. A
            // decoder widens at the same point, so moving this test garbles the picture.
            if (proximo > (1 << bits) && bits < 12) bits++;
        } else {
            // Codes stop at 4095, the last that fits 12 bits. The clear code still goes out at the
            // old width; table, next code and width then restart together, as the decoder's do.
            // The pending c is kept as the start of the next string.
            emite(limpa, bits);
            tabela.clear();
            proximo = fim + 1;
            bits = bits_min + 1;
        }
        atual = c;
    }
    if (atual >= 0) emite(atual, bits);
    emite(fim, bits);
    // The last bits are padded with zeros to a whole byte. emite leaves at most 254 bytes in
    // bloco, so the length still fits its byte.
    if (nacc > 0) bloco.push_back(static_cast<uint8_t>(acc & 0xff));
    if (!bloco.empty()) {
        dados.push_back(static_cast<uint8_t>(bloco.size()));
        anexa(bloco.data(), bloco.size());
    }
    dados.push_back(0);
}

void Gif::quadro(const Imagem& im) {
    if (dados.empty()) inicio(im.w, im.h);
    int x0 = 0, y0 = 0, x1 = im.w - 1, y1 = im.h - 1;
    if (anterior.w == im.w && anterior.h == im.h) {
        // The rectangle starts inside out, so the first differing pixel sets all four edges.
        // Changes at (3,5) and (10,2) give x 3 to 10 and y 2 to 5, an 8x4 picture. Alpha is not
        // compared.
        x0 = im.w, y0 = im.h, x1 = -1, y1 = -1;
        for (int y = 0; y < im.h; y++)
            for (int x = 0; x < im.w; x++)
                if (std::memcmp(im.px(x, y), anterior.px(x, y), 3) != 0) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        if (x1 < 0) x0 = y0 = x1 = y1 = 0;  // unchanged: one pixel keeps the timing
    }
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    std::map<uint32_t, int> cores;
    for (int y = y0; y <= y1 && cores.size() <= 256; y++)
        for (int x = x0; x <= x1 && cores.size() <= 256; x++) {
            const uint8_t* p = im.px(x, y);
            // The index is filled in later, when the number of colours is known. Both loops stop
            // at the 257th colour, which is enough to rule out an exact palette.
            cores.emplace((p[0] << 16) | (p[1] << 8) | p[2], 0);
        }
    const bool exata = cores.size() <= 256;
    std::vector<uint32_t> paleta;
    if (exata) {
        for (auto& [c, i] : cores) {
            i = static_cast<int>(paleta.size());
            paleta.push_back(c);
        }
    } else {
        // The bits of i are RRRGGGBB, each part stretched to 0..255. The index computed for each
        // pixel below must use the same layout.
        for (uint32_t i = 0; i < 256; i++)
            paleta.push_back((((i >> 5) * 255 / 7) << 16) | ((((i >> 2) & 7) * 255 / 7) << 8) |
                             ((i & 3) * 255 / 3));
    }
    int bits = 1;
    while ((1u << bits) < paleta.size()) bits++;
    // A GIF palette holds a power of two of colours: 5 colours give bits 3 and three black entries
    // as filling.
    paleta.resize(1u << bits, 0);
    std::vector<uint8_t> idx;
    idx.reserve(static_cast<size_t>(w) * h);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            const uint8_t* p = im.px(x, y);
            // Without an exact palette the top bits of each channel form the index: (200,100,50)
            // gives 192 + 12 + 0 = 204, whose palette entry is (218,109,0).
            idx.push_back(exata ? static_cast<uint8_t>(cores[(p[0] << 16) | (p[1] << 8) | p[2]])
                                : static_cast<uint8_t>((p[0] & 0xe0) | ((p[1] >> 3) & 0x1c) | (p[2] >> 6)));
        }
    // Graphic control: keep the previous picture under this one.
    anexa({0x21, 0xf9, 0x04, 0x04});
    u16(atraso_cs);
    anexa({0x00, 0x00});
    dados.push_back(0x2c);
    u16(x0);
    u16(y0);
    u16(w);
    u16(h);
    dados.push_back(static_cast<uint8_t>(0x80 | (bits - 1)));
    for (uint32_t c : paleta)
        anexa({static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
    // GIF wants a minimum code size of 2 or more, even for a palette of two colours.
    lzw(idx, std::max(2, bits));
    anterior = im;
}

// Appends the closing byte to dados, so it is to be called once, after the last quadro.
bool Gif::grava(const std::string& caminho, std::string* porque) {
    dados.push_back(0x3b);
    std::FILE* f = std::fopen(caminho.c_str(), "wb");
    if (f == nullptr) {
        *porque = std::strerror(errno);
        return false;
    }
    const bool escrito = std::fwrite(dados.data(), 1, dados.size(), f) == dados.size() && std::fflush(f) == 0;
    // Saved at once, as fclose may change errno.
    const int causa = errno;
    const bool fechado = std::fclose(f) == 0;
    if (escrito && fechado) return true;
    *porque = std::strerror(causa != 0 ? causa : EIO);
    std::remove(caminho.c_str());
    return false;
}

}  // namespace gif
