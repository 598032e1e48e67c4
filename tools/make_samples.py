#!/usr/bin/env python3
"""Writes the invented sample source lists of assets/samples (GB18030, CR LF)."""
import random, pathlib

rng = random.Random(20261213)
surnames = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾萧田董潘袁蔡蒋余于杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤"
given = "伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华建国志强文博宇轩浩然子涵思远欣怡梓萱晨曦雨桐嘉怡俊杰明轩一诺诗涵"
communities = ["东门社区", "西关社区", "南湖社区", "北苑社区", "新华社区", "和平社区", "春晖社区", "文昌社区", "柳岸社区", "红星社区"]
out = pathlib.Path(__file__).resolve().parent.parent / "assets" / "samples"
out.mkdir(parents=True, exist_ok=True)

def person():
    name = rng.choice(surnames) + "".join(rng.choice(given) for _ in range(rng.choice([1, 2, 2])))
    area = rng.choice(["110101", "310104", "440106", "510107", "610113"])
    birth = f"{rng.randint(1950, 2000)}{rng.randint(1, 12):02d}{rng.randint(1, 28):02d}"
    if rng.random() < 0.08:
        ident = area + birth[2:] + f"{rng.randint(0, 999):03d}"  # old 15-digit card
    else:
        ident = area + birth + f"{rng.randint(0, 999):03d}" + rng.choice("0123456789X")
    return f"{name}={ident}={rng.choice(communities)}"

for group, applicants, houses in [("一居室", 320, 260), ("二居室", 280, 230), ("三居室", 240, 200)]:
    lines = [person() for _ in range(applicants)]
    (out / f"{group}申请人名单.txt").write_bytes(("\r\n".join(lines) + "\r\n").encode("gb18030"))
    building = {"一居室": "A", "二居室": "B", "三居室": "C"}[group]
    numbers = [f"{building}{b}栋{f}0{r}" for b in range(1, 6) for f in range(1, 19) for r in range(1, 5)][:houses]
    (out / f"{group}房源编号.txt").write_bytes(("\r\n".join(numbers) + "\r\n").encode("gb18030"))
