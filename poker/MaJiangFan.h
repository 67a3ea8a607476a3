#pragma once
// The fan patterns a won hand scores. MaJiangAlgorithm::JiFan runs every predicate below and
// then drops the patterns that a higher pattern already includes.

#include "poker/MaJiangAlgorithm.h"
#include "poker/MaJiangBucket.h"
#include "poker/MaJiangFanPatterns.h"

// What the patterns look at: the circumstances of the win and its melds. `info` must outlive
// the context.
struct FanContext {
  explicit FanContext(const MaJiangAlgorithm::JiFanParameter& info);

  const MaJiangAlgorithm::JiFanParameter& info;
  Buckets all;              // the exposed melds, then the concealed ones
  CardTypeCounter counter;  // all melds sorted by kind
};

// One predicate per pattern, in the order JiFan runs them.
bool IsDaSiXi(const FanContext& c);
bool IsDaSanYuan(const FanContext& c);
bool IsJiuLianBaoDeng(const FanContext& c);
bool IsSiGang(const FanContext& c);
bool IsLianQiDui(const FanContext& c);
bool IsTianHu(const FanContext& c);
bool IsDiHu(const FanContext& c);
bool IsRenHu(const FanContext& c);
bool IsXiaoSiXi(const FanContext& c);
bool IsXiaoSanYuan(const FanContext& c);
bool IsZiYiSe(const FanContext& c);
bool IsSiAnKe(const FanContext& c);
bool IsYiSeShuangLongHui(const FanContext& c);
bool IsYiSeSiTongShun(const FanContext& c);
bool IsYiSeSiJieGao(const FanContext& c);
bool IsYiSeSiBuGao(const FanContext& c);
bool IsSanGang(const FanContext& c);
bool IsHunYaoJiu(const FanContext& c);
bool IsQiDui(const FanContext& c);
bool IsQingYiSe(const FanContext& c);
bool IsYiSeSanTongShun(const FanContext& c);
bool IsYiSeSanJiaGao(const FanContext& c);
bool IsQingLong(const FanContext& c);
bool IsYiSeSanBuGao(const FanContext& c);
bool IsSanAnKe(const FanContext& c);
bool IsTianTing(const FanContext& c);
bool IsSanFengKe(const FanContext& c);
bool IsMiaoShouHuiChun(const FanContext& c);
bool IsHaiDiLaoYue(const FanContext& c);
bool IsGangShangKaiHua(const FanContext& c);
bool IsQiangGangHu(const FanContext& c);
bool IsShuangAnGang(const FanContext& c);
bool IsPengPengHu(const FanContext& c);
bool IsHunYiSe(const FanContext& c);
bool IsQuanQiuRen(const FanContext& c);
bool IsShuangJianKe(const FanContext& c);
bool IsQuanDaiYao(const FanContext& c);
bool IsBuQiuRen(const FanContext& c);
bool IsShuangGang(const FanContext& c);
bool IsHuJueZhang(const FanContext& c);
bool IsJianKeHu(const FanContext& c);
bool IsMenQianQing(const FanContext& c);
bool IsPingHu(const FanContext& c);
bool IsSiGuiYi(const FanContext& c);
bool IsShuangAnKe(const FanContext& c);
bool IsAnGangHu(const FanContext& c);
bool IsDuanYao(const FanContext& c);
bool IsYiPanGao(const FanContext& c);
bool IsLianLiu(const FanContext& c);
bool IsLaoShaoFu(const FanContext& c);
bool IsYaoJiuKe(const FanContext& c);
bool IsGangHu(const FanContext& c);
bool IsBianZhang(const FanContext& c);
bool IsKanZhang(const FanContext& c);
bool IsDanDaoJiang(const FanContext& c);
bool IsZiMo(const FanContext& c);
bool IsTingPai(const FanContext& c);
