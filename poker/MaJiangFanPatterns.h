/*
 * Packs a pattern's score and its identity into one int, so a plain std::set<int>, as JiFan fills
 * it, carries the scores along without a lookup table. Make builds a code, and Points and Id take
 * it apart again. With the points in the high part, ascending order sorts by points first and by
 * id within equal points.
 */
#pragma once
// The fan pattern constants: points * 65536 + the pattern's id.

namespace majiang {
namespace Fan {

// Make(88, 1) is 88 * 65536 + 1 = 5767169. An id must stay within 0 to 65535: id 65536 with 1
// point would equal Make(2, 0).
constexpr int Make(int points, int id) { return points * 65536 + id; }
// Integer division drops the id: 5767169 / 65536 is 88. Codes must not be negative for this and Id
// to undo Make.
constexpr int Points(int pattern) { return pattern / 65536; }
constexpr int Id(int pattern) { return pattern % 65536; }

// 88 points
constexpr int kDaSiXi = Make(88, 1);
constexpr int kDaSanYuan = Make(88, 2);
constexpr int kJiuLianBaoDeng = Make(88, 3);
constexpr int kSiGang = Make(88, 4);
constexpr int kLianQiDui = Make(88, 5);
constexpr int kTianHu = Make(88, 6);
constexpr int kRenHu = Make(88, 7);
constexpr int kDiHu = Make(88, 8);
// 64 points
constexpr int kXiaoSiXi = Make(64, 11);
constexpr int kXiaoSanYuan = Make(64, 12);
constexpr int kZiYiSe = Make(64, 13);
constexpr int kSiAnKe = Make(64, 14);
constexpr int kYiSeShuangLongHui = Make(64, 15);
// 48 points
constexpr int kYiSeSiTongShun = Make(48, 21);
// Ids do not repeat between point groups, so Id alone tells patterns apart; a new constant needs
// an unused one.
constexpr int kYiSeSiJieGao = Make(48, 22);
// 32 points
constexpr int kYiSeSiBuGao = Make(32, 31);
constexpr int kSanGang = Make(32, 32);
constexpr int kHunYaoJiu = Make(32, 33);
// 24 points
constexpr int kQiDui = Make(24, 41);
constexpr int kQingYiSe = Make(24, 42);
constexpr int kYiSeSanTongShun = Make(24, 43);
constexpr int kYiSeSanJiaGao = Make(24, 44);
// 16 points
constexpr int kQingLong = Make(16, 51);
constexpr int kYiSeSanBuGao = Make(16, 52);
constexpr int kSanAnKe = Make(16, 53);
constexpr int kTianTing = Make(16, 54);
// 12 points
constexpr int kSanFengKe = Make(12, 61);
// 8 points
constexpr int kMiaoShouHuiChun = Make(8, 71);
constexpr int kHaiDiLaoYue = Make(8, 72);
constexpr int kGangShangKaiHua = Make(8, 73);
constexpr int kQiangGangHu = Make(8, 74);
constexpr int kShuangAnGang = Make(8, 75);
// 6 points
constexpr int kPengPengHu = Make(6, 81);
constexpr int kHunYiSe = Make(6, 82);
constexpr int kQuanQiuRen = Make(6, 83);
constexpr int kShuangJianKe = Make(6, 84);
// 4 points
constexpr int kQuanDaiYao = Make(4, 91);
constexpr int kBuQiuRen = Make(4, 92);
constexpr int kShuangMingGang = Make(4, 93);
constexpr int kHuJueZhang = Make(4, 94);
// 2 points
constexpr int kJianKe = Make(2, 101);
constexpr int kMenQianQing = Make(2, 102);
constexpr int kPingHu = Make(2, 103);
constexpr int kSiGuiYi = Make(2, 104);
constexpr int kShuangAnKe = Make(2, 105);
constexpr int kAnGang = Make(2, 106);
constexpr int kDuanYao = Make(2, 107);
// 1 point
constexpr int kYiPanGao = Make(1, 111);
constexpr int kLianLiu = Make(1, 112);
constexpr int kLaoShaoFu = Make(1, 113);
constexpr int kYaoJiuKe = Make(1, 114);
constexpr int kMingGang = Make(1, 115);
constexpr int kBianZhang = Make(1, 116);
constexpr int kKanZhang = Make(1, 117);
constexpr int kDanDaoJiang = Make(1, 118);
constexpr int kZiMo = Make(1, 119);
constexpr int kTingPai = Make(1, 120);

}  // namespace Fan
}  // namespace majiang
