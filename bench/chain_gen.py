#!/usr/bin/python3
"""Writes a central folder of SHOPS shops' logs of March 2025, LINES lines
each, as the player writes them (a start and an end line for each item,
tracks and spots of twenty names in turn, a spot after every four tracks),
and a status file for each shop.

    chain_gen.py FOLDER SHOPS LINES
"""
import os
import sys

HEAD = "\ufefffecha;hora;lista;archivo;t\u00edtulo;artista;resultado;segundos;final\r\n"
STATUS = "\ufefffecha;hora;estado;sonando;\u00faltimo fallo\r\n05/01/2027;10:00:00;sonando;/c/m.mp3;\r\n"


def shop_log(shop, lines):
    out = [HEAD]
    item = 0
    second = 9 * 3600
    day = 1
    while len(out) < lines:
        if item % 5 == 4:
            name = f"locuci\u00f3n;/home/tienda{shop}/cadena/locuciones/spot{(item // 5) % 20:02d}.mp3;;"
            length, end = 30, ("completo" if item % 7 else "interrumpido")
        else:
            name = f"tema;/home/tienda{shop}/musica/tema{item % 300:03d}.mp3;Tema {item % 300};Grupo"
            length, end = 200, "completo"
        for result, tail in (("emitido", ";"), ("fin", f"{length};{end}")):
            h, m, s = second // 3600, second // 60 % 60, second % 60
            out.append(f"{day:02d}/03/2025;{h:02d}:{m:02d}:{s:02d};{name};{result};{tail}\r\n")
            if result == "fin":
                second += length
        if second > 21 * 3600:
            second, day = 9 * 3600, min(day + 1, 31)
        item += 1
    return "".join(out[:lines])


def main():
    folder, shops, lines = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    for shop in range(shops):
        sub = os.path.join(folder, "registros", f"Tienda {shop:03d}")
        os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, "registro-2025-03.csv"), "w", encoding="utf-8", newline="") as f:
            f.write(shop_log(shop, lines))
        with open(os.path.join(sub, "estado.csv"), "w", encoding="utf-8", newline="") as f:
            f.write(STATUS)


if __name__ == "__main__":
    main()
