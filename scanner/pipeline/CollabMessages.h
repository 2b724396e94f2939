#pragma once
// The collaboration board's message identifiers, one constant per number:
// the one list of the scanner. Each number has one meaning system-wide: a
// value when it is published and read, a notification when it is written
// or posted, a command when it is only posted. The comment gives the value
// kind and, where known, the meaning and the publisher; where the same
// number is known under another name, the comment lists it (the constant
// here is the only one). Later subsystems add their identifiers here.
//
// Value kinds: integer (32-bit), switch (0 or 1), fixed point (16.16),
// rectangle / record address (the publisher's record), none (only
// posted).

#include <cstdint>

// A message identifier: the numbers in use run from 20001 to 20680; the
// board accepts any number.
using COLLAB_MSG = std::int32_t;
inline constexpr COLLAB_MSG kIMclick2SelectEnabled = 20001;
// also called kIMclickedPhotoRect
inline constexpr COLLAB_MSG kIMclickSelectRect = 20002;
// also called kIMclickPoint
inline constexpr COLLAB_MSG kIMclickSelectPoint = 20004;
inline constexpr COLLAB_MSG kIMdoAutoType = 20006;
inline constexpr COLLAB_MSG kIMbrightness = 20008;
inline constexpr COLLAB_MSG kIMcontrast = 20009;
inline constexpr COLLAB_MSG kIMhighlightClipAlarm = 20010;
inline constexpr COLLAB_MSG kIMshadowClipAlarm = 20011;
// published by TPictHandle
inline constexpr COLLAB_MSG kIMpictHandle = 20012;
// published by Tdiffusion
inline constexpr COLLAB_MSG kIMditherNoise = 20013;
// published by Tdiffusion
inline constexpr COLLAB_MSG kIMserpentine = 20014;
// published by Tdiffusion
inline constexpr COLLAB_MSG kIMdisplayPalette = 20015;
// published by Tdiffusion
inline constexpr COLLAB_MSG kIMpaletteByIndex = 20016;
// published by Tdiffusion
inline constexpr COLLAB_MSG kIMinverseColorTable = 20017;
// published by Tdiffusion; answers 0
inline constexpr COLLAB_MSG kIMdiffusionUnused = 20018;
// published by TdispDiffusion
inline constexpr COLLAB_MSG kIMdisplayDiffusion = 20019;
// integer: output width in pixels (2550); a put changes it; TscaleX and TscaleY take it as their
// requested width (Tgeom)
inline constexpr COLLAB_MSG kIMgeomWidth = 20020;
// integer: output height in pixels (3300); requested height of the scalers (Tgeom)
inline constexpr COLLAB_MSG kIMgeomHeight = 20021;
// integer: output resolution in pixels per inch (72); puts below 1 are ignored; read by the scalers
// as a 16-bit value (Tgeom)
inline constexpr COLLAB_MSG kIMgeomResolution = 20022;
// switch: 1 during preview passes, 0 during final passes; ClearMessageQueue polls the event queue
// only when it is 0 (Tgeom)
inline constexpr COLLAB_MSG kIMisPreview = 20023;
// rectangle address: the selection rectangle in 300-dpi bed units; a put copies a valid rectangle
// (Tgeom)
inline constexpr COLLAB_MSG kIMgeomRect = 20024;
// a tone control
inline constexpr COLLAB_MSG kIMpalHighlight = 20025;
// a tone control
inline constexpr COLLAB_MSG kIMpalShadow = 20027;
// a tone control
inline constexpr COLLAB_MSG kIMpalMidtone = 20029;
// a tone control the image model follows
inline constexpr COLLAB_MSG kIMtoneControl = 20030;
inline constexpr COLLAB_MSG kIMblackLevel = 20031;
inline constexpr COLLAB_MSG kIMwhiteLevel = 20032;
inline constexpr COLLAB_MSG kIMcrudeExposure = 20033;
// also called kIMscannerGammaFixed
inline constexpr COLLAB_MSG kIMsrgbTransfer = 20036;
inline constexpr COLLAB_MSG kIMenhancedColorByDefault = 20037;
// posted: automatic exposure requested
inline constexpr COLLAB_MSG kIMdoAutoExposure = 20044;
inline constexpr COLLAB_MSG kIMcollectHistogram = 20046;
inline constexpr COLLAB_MSG kIMhistogramChanged = 20047;
// written: which histogram 20047 reads (0 the pixel count, 1 to 3 red to blue)
inline constexpr COLLAB_MSG kIMhistogramChannel = 20048;
inline constexpr COLLAB_MSG kIMautoExposeHistoPixCount = 20049;
inline constexpr COLLAB_MSG kIMhistogramRed = 20050;
inline constexpr COLLAB_MSG kIMhistogramGreen = 20051;
inline constexpr COLLAB_MSG kIMhistogramBlue = 20052;
// posted: the tone stages go back to automatic exposure
inline constexpr COLLAB_MSG kIMresetExposure = 20053;
inline constexpr COLLAB_MSG kIMresetGamma = 20054;
inline constexpr COLLAB_MSG kIMsetHighlightFromPixel = 20055;
inline constexpr COLLAB_MSG kIMsetShadowFromPixel = 20056;
inline constexpr COLLAB_MSG kIMdefaultGammaMac = 20058;
inline constexpr COLLAB_MSG kIMgamma = 20059;
// colour result of the analysis, posted with 20061 to 20065
inline constexpr COLLAB_MSG kIMhighlightHueX = 20060;
// colour result of the analysis
inline constexpr COLLAB_MSG kIMhighlightHueY = 20061;
inline constexpr COLLAB_MSG kIMmidtoneHueX = 20062;
inline constexpr COLLAB_MSG kIMmidtoneHueY = 20063;
// colour result of the analysis
inline constexpr COLLAB_MSG kIMshadowHueX = 20064;
// colour result of the analysis
inline constexpr COLLAB_MSG kIMshadowHueY = 20065;
inline constexpr COLLAB_MSG kIMdoAutoColor = 20066;
// posted: the colour stages go back to the default colour
inline constexpr COLLAB_MSG kIMresetColor = 20067;
inline constexpr COLLAB_MSG kIMresetPhotoControls = 20068;
inline constexpr COLLAB_MSG kIMsetHighlightHueFromPixel = 20072;
// published by TimageModel; the display pipe leaves the selection shading out
inline constexpr COLLAB_MSG kIMnoSelectionShading = 20077;
inline constexpr COLLAB_MSG kIMstartUp = 20078;
inline constexpr COLLAB_MSG kIMshutDown = 20079;
// no meaning given
inline constexpr COLLAB_MSG kIMid20081 = 20081;
// published by TimageModel
inline constexpr COLLAB_MSG kIMtimeSlice = 20082;
// also called kIMzoomReset
inline constexpr COLLAB_MSG kIMpreviewScan = 20083;
// also called kIMzoomIn
inline constexpr COLLAB_MSG kIMzoomScan = 20084;
// rectangle address: the area to scan in 300-dpi bed units; Tcrop subscribes (TimageModel)
inline constexpr COLLAB_MSG kIMscanRect = 20085;
// published by TimageModel; also called kIMscanAreaOffset
inline constexpr COLLAB_MSG kIMscanOffset = 20086;
// published by TimageModel
inline constexpr COLLAB_MSG kIMpreviewWidth = 20087;
// published by TimageModel
inline constexpr COLLAB_MSG kIMpreviewHeight = 20088;
// published by TimageModel
inline constexpr COLLAB_MSG kIMpreviewEndedEarly = 20089;
// fixed point: width of the scan area in inches; TscaleX uses it when the preview is scanned at an
// output resolution (TimageModel)
inline constexpr COLLAB_MSG kIMbedWidth = 20090;
// fixed point: height of the scan area in inches; the same for TscaleY (TimageModel)
inline constexpr COLLAB_MSG kIMbedHeight = 20091;
inline constexpr COLLAB_MSG kIMcachedPageChanged = 20092;
// published by TnoRescanCache
inline constexpr COLLAB_MSG kIMcachedPageWidth = 20093;
// published by TnoRescanCache
inline constexpr COLLAB_MSG kIMcachedPageHeight = 20094;
// published by TnoRescanCache
inline constexpr COLLAB_MSG kIMcacheResolution = 20095;
// published by TimageModel
inline constexpr COLLAB_MSG kIMdefaultFinalContoneRes = 20096;
// published by TimageModel
inline constexpr COLLAB_MSG kIMdefaultFinalBinaryRes = 20097;
// published by TimageModel
inline constexpr COLLAB_MSG kIMdefaultFinalXPAResolution = 20098;
// published by TimageModel; also called kIMdefaultFinalADFResolution
inline constexpr COLLAB_MSG kIMdefaultProfileResolution = 20099;
// integer: resolution of the final scan; Timtyp keeps one-bit work in software above 1200
// (TimageModel)
inline constexpr COLLAB_MSG kIMfinalResolution = 20100;
// published by TimageModel; posted after the image size changed
inline constexpr COLLAB_MSG kIMimageSizeChanged = 20102;
// none: posted by stages when progress moved (TinpBuf, Tcrop, spools, file destinations)
// (TimageModel)
inline constexpr COLLAB_MSG kIMpercentDone = 20103;
// published by TimageModel; no meaning given
inline constexpr COLLAB_MSG kIMimageModel20104 = 20104;
// published by TimageModel; no meaning given
inline constexpr COLLAB_MSG kIMimageModel20105 = 20105;
inline constexpr COLLAB_MSG kIMfinalScanBegin = 20106;
inline constexpr COLLAB_MSG kIMfinalScanEnd = 20107;
// integer: pass mode: 0 none, 1 preview, 2 final; 4 during the automatic type pass and 64 in a
// further final mode tested by the scalers; debug dumps are written only when it shares a bit with
// a stage's activity mask (TimageModel)
inline constexpr COLLAB_MSG kIMscanMode = 20108;
// switch: a pass is running (TimageModel)
inline constexpr COLLAB_MSG kIMisBusy = 20109;
// published by TimageModel
inline constexpr COLLAB_MSG kIMpassAborted = 20110;
// no meaning given
inline constexpr COLLAB_MSG kIMid20111 = 20111;
// no meaning given
inline constexpr COLLAB_MSG kIMid20112 = 20112;
inline constexpr COLLAB_MSG kIMpassBegin = 20113;
inline constexpr COLLAB_MSG kIMpassIdle = 20114;
inline constexpr COLLAB_MSG kIMholdRefresh = 20115;
inline constexpr COLLAB_MSG kIMreleaseRefresh = 20116;
// published by TimageModel; also called kIMpixelProbe
inline constexpr COLLAB_MSG kIMpixelValue = 20118;
// published by TimageModel; also called kIMpixelProbeValid
inline constexpr COLLAB_MSG kIMreadPixel = 20119;
// published by TpageAnalysis; also called kIMpageAnalysisRequest
inline constexpr COLLAB_MSG kIMsendAnalysisRects = 20120;
// switch: automatic crop on (also makes TinpBuf report progress) (TimageModel)
inline constexpr COLLAB_MSG kIMautoCropEnabled = 20121;
// integer: the number of units that make 100 per cent of the current step; TinpBuf sets it
// (TimageModel)
inline constexpr COLLAB_MSG kIMprogressTotal = 20122;
// integer: units done so far; TinpBuf puts it (TimageModel)
inline constexpr COLLAB_MSG kIMprogressLines = 20123;
// published by TimageModel
inline constexpr COLLAB_MSG kIMthermometerStatus = 20124;
// published by TimageModel
inline constexpr COLLAB_MSG kIMdevicePercent = 20125;
// published by TimageModel
inline constexpr COLLAB_MSG kIMlinesDone = 20126;
// switch: automatic straightening on (TimageModel)
inline constexpr COLLAB_MSG kIMautoStraightenEnabled = 20127;
// switch: second straightening switch (TimageModel); also called kIMautoSelectEnabled
inline constexpr COLLAB_MSG kIMautoDeskewEnabled = 20128;
// published by TimageModel; also called kIManalysisEnabled
inline constexpr COLLAB_MSG kIMautoSelectEnabled = 20129;
// published by TpageAnalysis
inline constexpr COLLAB_MSG kIMautoCropScanType = 20131;
// published by TimageModel
inline constexpr COLLAB_MSG kIMautoExpose = 20132;
// published by TimageModel
inline constexpr COLLAB_MSG kIMautoExposureEnabled = 20133;
inline constexpr COLLAB_MSG kIMprefAutoExposure = 20134;
// published by TimageModel
inline constexpr COLLAB_MSG kIMautoColor = 20135;
// published by TimageModel
inline constexpr COLLAB_MSG kIMautoColorEnabled = 20136;
inline constexpr COLLAB_MSG kIMprefAutoColor = 20137;
// published by TimageModel
inline constexpr COLLAB_MSG kIMautoType = 20138;
// switch: automatic image type on (TimageModel)
inline constexpr COLLAB_MSG kIMautoTypeEnabled = 20139;
// published by TimageModel
inline constexpr COLLAB_MSG kIMautoThreshold = 20140;
// published by TimageModel
inline constexpr COLLAB_MSG kIMautoThresholdEnabled = 20141;
inline constexpr COLLAB_MSG kIMprefAutoThreshold = 20142;
// published by TimageModel
inline constexpr COLLAB_MSG kIMpaletteNeeded = 20143;
// published by TimageModel
inline constexpr COLLAB_MSG kIMenhancedColorEnabled = 20144;
// published by TimageModel
inline constexpr COLLAB_MSG kIMautoFadedColorEnabled = 20145;
inline constexpr COLLAB_MSG kIMdoFadedColor = 20146;
// published by TimageModel
inline constexpr COLLAB_MSG kIMkodachromeEnabled = 20147;
// published by TimageModel; also called kIMt5rReflectiveEnabled
inline constexpr COLLAB_MSG kIMs3lReflectiveEnabled = 20148;
// published by TimageModel; also called kIMt5rTMAEnabled
inline constexpr COLLAB_MSG kIMs3lTMAEnabled = 20149;
// published by TimageModel
inline constexpr COLLAB_MSG kIMskipAnalysis = 20150;
// published by TimageModel
inline constexpr COLLAB_MSG kIMautoExposeLocked = 20151;
// published by TimageModel
inline constexpr COLLAB_MSG kIMautoColorLocked = 20152;
// published by TimageModel
inline constexpr COLLAB_MSG kIMautoThresholdLocked = 20153;
// switch: a preview exists (TimageModel); also called kIMphotoStateValid
inline constexpr COLLAB_MSG kIMhasPreview = 20155;
// integer: the current page (from 1) of per-photo state (TnoRescanCache)
inline constexpr COLLAB_MSG kIMcurrentPageADFMultiPagePreview = 20156;
// published by TnoRescanCache
inline constexpr COLLAB_MSG kIMtotalPagesADFMultiPagePreview = 20157;
inline constexpr COLLAB_MSG kIMsavePhotoState = 20159;
inline constexpr COLLAB_MSG kIMloadPage = 20160;
inline constexpr COLLAB_MSG kIMrestorePhotoState = 20161;
inline constexpr COLLAB_MSG kIMresetPageInfo = 20162;
// switch: several photos on the bed (TimageModel)
inline constexpr COLLAB_MSG kIMmultiPhotoEnabled = 20163;
// integer: the current photo (from 1) (engine)
inline constexpr COLLAB_MSG kIMcurrentPhoto = 20164;
inline constexpr COLLAB_MSG kIMnumberOfPhotos = 20165;
// no meaning given
inline constexpr COLLAB_MSG kIMid20166 = 20166;
// also called kIMfoundPhotoRect
inline constexpr COLLAB_MSG kIMaddAnalysisRect = 20167;
// also called kIMfoundPhotoAngle
inline constexpr COLLAB_MSG kIMaddAnalysisSkew = 20168;
// also called kIMfoundPhotoImageType
inline constexpr COLLAB_MSG kIMaddAnalysisType = 20169;
// published by TpageAnalysis
inline constexpr COLLAB_MSG kIMinterframeGapColor = 20170;
inline constexpr COLLAB_MSG kIMaddPhotoRect = 20171;
inline constexpr COLLAB_MSG kIMdeleteCurrentPhoto = 20172;
inline constexpr COLLAB_MSG kIMdeletePhotoState = 20173;
inline constexpr COLLAB_MSG kIMdeleteAllPhotos = 20174;
inline constexpr COLLAB_MSG kIMaddPhoto = 20175;
inline constexpr COLLAB_MSG kIMphotosAdded = 20176;
inline constexpr COLLAB_MSG kIMphotoIndex = 20177;
inline constexpr COLLAB_MSG kIMphotoIndexRect = 20178;
// published by TnoRescanCache
inline constexpr COLLAB_MSG kIMpageFromCache = 20179;
// integer: how the preview is scanned: 20183 fitted to the preview view, 20184 at an output
// resolution (TimageModel)
inline constexpr COLLAB_MSG kIMpreviewMode = 20180;
// published by cImageModel
inline constexpr COLLAB_MSG kIMhistogramOnPreview = 20181;
// published by cImageModel
inline constexpr COLLAB_MSG kIMautoResolutionEnabled = 20182;
// published by TIMfile
inline constexpr COLLAB_MSG kIMsaveFileType = 20187;
inline constexpr COLLAB_MSG kIMsaveToFile = 20188;
inline constexpr COLLAB_MSG kIMsaveFileURL = 20189;
// published by TIMfile
inline constexpr COLLAB_MSG kIMdestinationMap = 20190;
inline constexpr COLLAB_MSG kIMjpegQuality = 20191;
inline constexpr COLLAB_MSG kIMjpegProgressive = 20193;
// published by TIMprint; also called kIMprintDocument
inline constexpr COLLAB_MSG kIMprintImage = 20199;
// published by TIMprint; also called kIMprintADFDocument
inline constexpr COLLAB_MSG kIMprintAllPages = 20200;
// also called kIMprintMorePages
inline constexpr COLLAB_MSG kIMmorePages = 20201;
// integer: UI image type: 2 gray, 3 and 4 colour, 0 and 1 the one-bit kinds; a put may be turned
// into gray (Timtyp)
inline constexpr COLLAB_MSG kIMimageType = 20202;
// integer: put by the automatic type analysis; applied at the end of the automatic type pass
// (Timtyp)
inline constexpr COLLAB_MSG kIMautoTypeResult = 20203;
// integer: a switch of the vertical scaler (1); TscaleX keeps a copy (TscaleY)
inline constexpr COLLAB_MSG kIMscaleYSwitch = 20204;
inline constexpr COLLAB_MSG kIMdeepPixelEnabled = 20205;
// switch: deep pixels enabled and the scanner has more than 8 bits per sample (scanner model)
inline constexpr COLLAB_MSG kIMdeepPixelActive = 20206;
inline constexpr COLLAB_MSG kIMnoiseReductionEnabled = 20207;
// also called kIMautoSharpenAvailable
inline constexpr COLLAB_MSG kIMautoSharpenPresent = 20225;
inline constexpr COLLAB_MSG kIMretinexEnabled = 20228;
// The adaptive-lighting cache: its buffer, resolution and padding.
inline constexpr COLLAB_MSG kIMretinexCache = 20229;
// posted: the adaptive-lighting cache is dropped
inline constexpr COLLAB_MSG kIMretinexCacheFlush = 20230;
inline constexpr COLLAB_MSG kIMretinexCacheResolution = 20231;
inline constexpr COLLAB_MSG kIMretinexMask = 20233;
// also called kIMresetControls
inline constexpr COLLAB_MSG kIMresetRetinex = 20234;
inline constexpr COLLAB_MSG kIMretinexCachePadX = 20235;
inline constexpr COLLAB_MSG kIMretinexCachePadY = 20236;
inline constexpr COLLAB_MSG kIMretinexScaledGeometry = 20237;
// The adaptive-lighting spool: its image, its invalidation, its end.
inline constexpr COLLAB_MSG kIMretinexSpoolImage = 20238;
inline constexpr COLLAB_MSG kIMretinexSpoolInvalidate = 20239;
inline constexpr COLLAB_MSG kIMretinexSpoolComplete = 20240;
inline constexpr COLLAB_MSG kIMtwain48bitEnabled = 20247;
inline constexpr COLLAB_MSG kIMwiaSave = 20248;
// no meaning given
inline constexpr COLLAB_MSG kIMid20253 = 20253;
inline constexpr COLLAB_MSG kIMsaturation = 20259;
// integer: colour-to-gray selection: 1 NTSC luminance, 2 red, 3 green, 4 blue (the software
// colour-matrix stage; put by the image model)
inline constexpr COLLAB_MSG kIMgrayChannel = 20260;
// posted: the colour-matrix stages reset
inline constexpr COLLAB_MSG kIMresetColorMatrix = 20261;
inline constexpr COLLAB_MSG kIMinvertColors = 20262;
inline constexpr COLLAB_MSG kIMblackIsZero = 20263;
// published by TpageAnalysis
inline constexpr COLLAB_MSG kIManalysisCropRect = 20267;
// published by TpageAnalysis
inline constexpr COLLAB_MSG kIManalysisPageRect = 20269;
// published by TpageAnalysis
inline constexpr COLLAB_MSG kIManalysisSkew = 20270;
// published by TpalDiffusion
inline constexpr COLLAB_MSG kIMcustomPalette = 20274;
// published by TpalDiffusion
inline constexpr COLLAB_MSG kIMoptimizedPalette = 20275;
// published by TpalDiffusion; also called kIMimageSubType
inline constexpr COLLAB_MSG kIMpaletteType = 20276;
// published by TpalDiffusion
inline constexpr COLLAB_MSG kIMrebuildPalette = 20277;
// published by TpalDiffusion
inline constexpr COLLAB_MSG kIMpaletteChanged = 20278;
// published by TpalDiffusion
inline constexpr COLLAB_MSG kIMdoPalette = 20279;
inline constexpr COLLAB_MSG kIMphotoNegativeEnabled = 20280;
// published by Tprinter
inline constexpr COLLAB_MSG kIMprinterPageOpen = 20290;
// published by Tprinter
inline constexpr COLLAB_MSG kIMprinterResolution = 20292;
// published by Tprinter
inline constexpr COLLAB_MSG kIMprinterLowResolution = 20293;
// published by Tprinter
inline constexpr COLLAB_MSG kIMpaperWidth = 20294;
// published by Tprinter
inline constexpr COLLAB_MSG kIMpaperHeight = 20295;
// published by Tprinter
inline constexpr COLLAB_MSG kIMpageWidth = 20296;
// published by Tprinter
inline constexpr COLLAB_MSG kIMpageHeight = 20297;
// fixed point: straightening angle in degrees (TsmallAngleRotate); also called kIMdeskewAngle
inline constexpr COLLAB_MSG kIMsmallAngleRotation = 20300;
// published by TsmallAngleRotate
inline constexpr COLLAB_MSG kIMsmallAngleStep = 20301;
// published by Trotate90; also called kIMdefaultRotation
inline constexpr COLLAB_MSG kIMrotateStoredValue = 20302;
// integer: rotation in degrees (0, 90, 180, 270) (Trotate90)
inline constexpr COLLAB_MSG kIMrotateTo90 = 20303;
// published by Trotate90
inline constexpr COLLAB_MSG kIMrotateClockwise = 20304;
inline constexpr COLLAB_MSG kIMrotateCounterClockwise = 20305;
// also called kIMsetRotation0
inline constexpr COLLAB_MSG kIMrotateSetDefault = 20306;
// also called kIMsetRotation90
inline constexpr COLLAB_MSG kIMrotateSet90 = 20307;
// also called kIMsetRotation180
inline constexpr COLLAB_MSG kIMrotateSet180 = 20308;
// also called kIMsetRotation270
inline constexpr COLLAB_MSG kIMrotateSet270 = 20309;
// also called kIMresetRotation
inline constexpr COLLAB_MSG kIMresetOrientation = 20310;
// published by Tmirror
inline constexpr COLLAB_MSG kIMmirrorToggle = 20311;
// published by Tmirror
inline constexpr COLLAB_MSG kIMmirrorEffective = 20312;
// published by Tmirror
inline constexpr COLLAB_MSG kIMmirror = 20313;
// published by Trotate90
inline constexpr COLLAB_MSG kIMrotateRequest = 20314;
// published by Trotate90
inline constexpr COLLAB_MSG kIMrotateApplyRequest = 20315;
// published by TsmallAngleRotate
inline constexpr COLLAB_MSG kIMrotateRemainder = 20317;
// switch: the scanner scans in colour (scanner model)
inline constexpr COLLAB_MSG kIMscannerHasColor = 20318;
// switch: the scanner has hardware convolution (scanner source)
inline constexpr COLLAB_MSG kIMhwConvolution = 20322;
// switch: the scanner has per-channel tone maps (scanner source)
inline constexpr COLLAB_MSG kIMhwChannelToneMaps = 20323;
inline constexpr COLLAB_MSG kIMxExtent = 20324;
// fixed point: height of the scan area; TscaleY notes changes (engine)
inline constexpr COLLAB_MSG kIMyExtent = 20325;
inline constexpr COLLAB_MSG kIMxExtentPixel = 20326;
inline constexpr COLLAB_MSG kIMyExtentPixel = 20327;
inline constexpr COLLAB_MSG kIMhwFlatbedXExtentPixel = 20328;
inline constexpr COLLAB_MSG kIMhwFlatbedYExtentPixel = 20329;
inline constexpr COLLAB_MSG kIMhwADFXExtentPixel = 20330;
// integer: the feeder's y extent in pixels (engine)
inline constexpr COLLAB_MSG kIMhwADFYExtentPixel = 20331;
inline constexpr COLLAB_MSG kIMhwXPAXExtentPixel = 20332;
inline constexpr COLLAB_MSG kIMhwXPAYExtentPixel = 20333;
inline constexpr COLLAB_MSG kIMadfAbortStack = 20335;
inline constexpr COLLAB_MSG kIMadfReady = 20336;
inline constexpr COLLAB_MSG kIMadfAvailable = 20337;
inline constexpr COLLAB_MSG kIMadfEnabled = 20338;
inline constexpr COLLAB_MSG kIMxpaReady = 20339;
inline constexpr COLLAB_MSG kIMxpaScanEnabled = 20340;
inline constexpr COLLAB_MSG kIMhasADFDuplexSWControl = 20341;
// switch: two-sided feeder scanning (scanner model)
inline constexpr COLLAB_MSG kIMuseADFDuplex = 20342;
inline constexpr COLLAB_MSG kIMphotoNegativeCapable = 20343;
inline constexpr COLLAB_MSG kIMhwDustAndScratchCapable = 20344;
inline constexpr COLLAB_MSG kIMt5rCapable = 20345;
inline constexpr COLLAB_MSG kIMlampStatus = 20346;
inline constexpr COLLAB_MSG kIMdemoireEnabled = 20347;
inline constexpr COLLAB_MSG kIMhwMaxResolution = 20349;
// integer: optical resolution of the scanner (scanner model)
inline constexpr COLLAB_MSG kIMhwOpticalResolution = 20350;
// integer: bits per sample the scanner delivers (scanner model)
inline constexpr COLLAB_MSG kIMscannerBitDepth = 20351;
// also called kIMxpaNeedsMirror
inline constexpr COLLAB_MSG kIMxpaMirrored = 20354;
inline constexpr COLLAB_MSG kIMscanDataStarted = 20368;
inline constexpr COLLAB_MSG kIMdeviceKind = 20371;
inline constexpr COLLAB_MSG kIMdeviceName = 20373;
inline constexpr COLLAB_MSG kIMlidColor = 20384;
// published by TpageAnalysis
inline constexpr COLLAB_MSG kIManalysisLidColor = 20385;
// the profile's default channel for black-and-white scans
inline constexpr COLLAB_MSG kIMdefaultBWScanChannel = 20444;
// published by TconvFor2400
inline constexpr COLLAB_MSG kIMccdConversionMode = 20448;
inline constexpr COLLAB_MSG kIMdefaultContoneResolution = 20449;
inline constexpr COLLAB_MSG kIMspfTmaResolution = 20450;
inline constexpr COLLAB_MSG kIMbornOnDate = 20452;
inline constexpr COLLAB_MSG kIMscanCount = 20453;
inline constexpr COLLAB_MSG kIMhwFirmwareVersion = 20455;
// integer: largest y resolution of the current source (scanner model)
inline constexpr COLLAB_MSG kIMhwMaxResolutionY = 20458;
inline constexpr COLLAB_MSG kIMadfPhotoMode = 20459;
// integer: the scanner's exclusion areas, counted (scanner attributes)
inline constexpr COLLAB_MSG kIMexclusionAreaCount = 20460;
// record address: the exclusion areas, handed to the image-finding engine unchanged (scanner
// attributes)
inline constexpr COLLAB_MSG kIMexclusionAreas = 20461;
inline constexpr COLLAB_MSG kIMrequestedDeviceName = 20462;
inline constexpr COLLAB_MSG kIMpreviewStart = 20463;
// message: the engine zooms into the selection; the preview cache takes the zoomed view
inline constexpr COLLAB_MSG kIMzoom = 20464;
inline constexpr COLLAB_MSG kIMzoomLimited = 20465;
// also called kIMunzoomRequest
inline constexpr COLLAB_MSG kIMunzoom = 20466;
inline constexpr COLLAB_MSG kIMprepareFinal = 20467;
inline constexpr COLLAB_MSG kIMselectionWidth = 20471;
inline constexpr COLLAB_MSG kIMselectionHeight = 20472;
// fixed point: output scale in per cent (engine)
inline constexpr COLLAB_MSG kIMpercentScale = 20473;
inline constexpr COLLAB_MSG kIMoutputWidth = 20474;
inline constexpr COLLAB_MSG kIMoutputHeight = 20475;
inline constexpr COLLAB_MSG kIMimageSizeGB = 20476;
inline constexpr COLLAB_MSG kIMimageSizeMB = 20477;
inline constexpr COLLAB_MSG kIMimageSizeLimit = 20478;
inline constexpr COLLAB_MSG kIMlockOutputWidth = 20479;
inline constexpr COLLAB_MSG kIMlockOutputHeight = 20480;
inline constexpr COLLAB_MSG kIMoutputUnits = 20481;
inline constexpr COLLAB_MSG kIMaspectLock = 20483;
inline constexpr COLLAB_MSG kIMselectionAspectLock = 20484;
// published by the selection map: a zoomed preview is shown
inline constexpr COLLAB_MSG kIMzoomed = 20485;
inline constexpr COLLAB_MSG kIMpixelLimitExceeded = 20486;
// also called kIMoutputWidthPixels
inline constexpr COLLAB_MSG kIMselectionPixelWidth = 20487;
// also called kIMoutputHeightPixels
inline constexpr COLLAB_MSG kIMselectionPixelHeight = 20488;
inline constexpr COLLAB_MSG kIMdeskewOffset = 20490;
inline constexpr COLLAB_MSG kIMdeskewResolution = 20491;
inline constexpr COLLAB_MSG kIMdeskewSize = 20492;
inline constexpr COLLAB_MSG kIMdeskewMargin = 20493;
inline constexpr COLLAB_MSG kIMsharpenLevel = 20494;
inline constexpr COLLAB_MSG kIMqualitySharpening = 20495;
inline constexpr COLLAB_MSG kIMautoSharpenEnabled = 20496;
// the sharpening stages' kernel family: 1 normal, 2 print, 3 slide, 4 negative
inline constexpr COLLAB_MSG kIMsharpenMedia = 20497;
// the level must be applied in software (the scanner does not sharpen)
inline constexpr COLLAB_MSG kIMsoftwareSharpenNeeded = 20498;
inline constexpr COLLAB_MSG kIMhighlight = 20504;
inline constexpr COLLAB_MSG kIMshadow = 20505;
inline constexpr COLLAB_MSG kIMmidtoneGamma = 20506;
// published by TcacheSpool, Tspool
inline constexpr COLLAB_MSG kIMdropCachedPreview = 20509;
// published by TcacheSpool, Tspool
inline constexpr COLLAB_MSG kIMspoolEnabled = 20510;
// published by TcacheSpool; also called kIMpreviewNextPage
inline constexpr COLLAB_MSG kIMcachePageChanged = 20511;
// published by TcacheSpool; also called kIMzoomCache
inline constexpr COLLAB_MSG kIMdropZoomedPreview = 20512;
// published by TcacheSpool; also called kIMcacheZoom, kIMunzoomRequest
inline constexpr COLLAB_MSG kIMfullPreviewShown = 20513;
// published by TcacheSpool
inline constexpr COLLAB_MSG kIMcurrentViewCached = 20514;
// published by TcacheSpool; also called kIMcacheReady
inline constexpr COLLAB_MSG kIMfullPreviewCached = 20515;
// published by TcacheSpool
inline constexpr COLLAB_MSG kIMzoomPreviewCached = 20516;
inline constexpr COLLAB_MSG kIMflushCache = 20517;
// switch: a cached page is in use (no progress from TinpBuf then) (TnoRescanCache)
inline constexpr COLLAB_MSG kIMcacheValid = 20525;
// published by TnoRescanCache
inline constexpr COLLAB_MSG kIMcacheReset = 20526;
// published by TnoRescanCache
inline constexpr COLLAB_MSG kIMcacheEnabled = 20527;
// published by TnoRescanCache
inline constexpr COLLAB_MSG kIMcacheData = 20528;
// published by TnoRescanCache
inline constexpr COLLAB_MSG kIMcacheReserved = 20529;
// published by TnoRescanCache
inline constexpr COLLAB_MSG kIMcacheCommitted = 20530;
// published by TnoRescanCache
inline constexpr COLLAB_MSG kIMcacheGrowStep = 20531;
// integer: status of the last operation; stages and the image model put error codes (3 no scanner)
// (engine)
inline constexpr COLLAB_MSG kIMerrorCode = 20534;
// read by the image model and the decompression stage; no meaning given
inline constexpr COLLAB_MSG kIMid20536 = 20536;
// switch: the user cancelled; TinpBuf answers 1 (engine)
inline constexpr COLLAB_MSG kIMcancel = 20538;
inline constexpr COLLAB_MSG kIMidle = 20540;
inline constexpr COLLAB_MSG kIMrefreshPreview = 20541;
inline constexpr COLLAB_MSG kIMblackWhiteThreshold = 20542;
inline constexpr COLLAB_MSG kIMresetThreshold = 20543;
// written: a threshold preset, 1 to 5 (lightest to darkest line art)
inline constexpr COLLAB_MSG kIMthresholdPreset = 20544;
// posted: automatic threshold requested
inline constexpr COLLAB_MSG kIMdoAutoThreshold = 20545;
inline constexpr COLLAB_MSG kIMbwHistogram = 20546;
// written: a value the threshold stage keeps
inline constexpr COLLAB_MSG kIMthresholdExtra = 20547;
inline constexpr COLLAB_MSG kIMlineArtHistogramPixCount = 20548;
inline constexpr COLLAB_MSG kIMcollectThresholdHistogram = 20549;
// published by cImageModel
inline constexpr COLLAB_MSG kIMthresholdHistogramOnPreview = 20550;
inline constexpr COLLAB_MSG kIMblackWhiteScanChannel = 20551;
// no meaning given
inline constexpr COLLAB_MSG kIMid20559 = 20559;
// also called kIMtwainImageInfoRead
inline constexpr COLLAB_MSG kIMtwainInfoQuery = 20563;
inline constexpr COLLAB_MSG kIMallowedRect = 20565;
inline constexpr COLLAB_MSG kIMwindowErase = 20567;
inline constexpr COLLAB_MSG kIMdrawRect = 20568;
// also called kIMtrackingRect
inline constexpr COLLAB_MSG kIMwindowSelectionRect = 20569;
// also called kIMviewSelectionRect
inline constexpr COLLAB_MSG kIMselection = 20570;
inline constexpr COLLAB_MSG kIMbedSelectionRect = 20571;
inline constexpr COLLAB_MSG kIMwindowTrackingRect = 20572;
inline constexpr COLLAB_MSG kIMscanAreaRect = 20574;
inline constexpr COLLAB_MSG kIMfinalScanRect = 20575;
// also called kIMselectionUnrotated
inline constexpr COLLAB_MSG kIMselectionRect = 20576;
inline constexpr COLLAB_MSG kIMspoolInvalidate = 20578;
inline constexpr COLLAB_MSG kIMpreviewRequested = 20580;
inline constexpr COLLAB_MSG kIMselectionMade = 20584;
// published by TKivraWindow
inline constexpr COLLAB_MSG kIMwindowValid = 20585;
// published by TKivraWindow
inline constexpr COLLAB_MSG kIMwindowCreated = 20592;
// published by TKivraWindow
inline constexpr COLLAB_MSG kIMwindowLines = 20593;
// published by TKivraWindow
inline constexpr COLLAB_MSG kIMwindowBand = 20594;
inline constexpr COLLAB_MSG kIMwindowDone = 20595;
inline constexpr COLLAB_MSG kIMhwCompressionTypesAvailable = 20597;
inline constexpr COLLAB_MSG kIMhwCompressionType = 20598;
inline constexpr COLLAB_MSG kIMadfType = 20599;
inline constexpr COLLAB_MSG kIMlampTimeout = 20600;
inline constexpr COLLAB_MSG kIMhwLCDString = 20601;
inline constexpr COLLAB_MSG kIMxpaRotation = 20602;
inline constexpr COLLAB_MSG kIMadfRotation = 20603;
inline constexpr COLLAB_MSG kIMhwDetectEndOfPage = 20604;
// the attribute collaborator: the device delivers deep pixels
inline constexpr COLLAB_MSG kIMdeepPixelAvailable = 20605;
// switch: the device can scan the same page again; decides whether short dumps stay (shortened) or
// are deleted (scanner model)
inline constexpr COLLAB_MSG kIMrescanCapable = 20606;
// published by TnoRescanCache; also called kIMpageCached
inline constexpr COLLAB_MSG kIMnoRescanActive = 20607;
inline constexpr COLLAB_MSG kIMhwScannerType = 20608;
// integer: input width of its last pass, posted after postInit (TscaleX)
inline constexpr COLLAB_MSG kIMscaleXInputWidth = 20609;
// integer: input x resolution of its last pass, posted after postInit (TscaleX)
inline constexpr COLLAB_MSG kIMscaleXInputResolution = 20610;
inline constexpr COLLAB_MSG kIMscaleXBypassed = 20611;
// switch: the input x and y resolutions differ (posted when set) (TscaleX)
inline constexpr COLLAB_MSG kIMscaleXUnequalResolution = 20612;
// published by TnoRescanCache; also called kIMpaperAutoSelect
inline constexpr COLLAB_MSG kIMautoSelectRect = 20613;
inline constexpr COLLAB_MSG kIMsuppressProgress = 20614;
inline constexpr COLLAB_MSG kIMfinishPass = 20615;
inline constexpr COLLAB_MSG kIMcancelAutoRequests = 20616;
inline constexpr COLLAB_MSG kIMmuteEvents = 20617;
inline constexpr COLLAB_MSG kIMlockScannerSelectionRect = 20618;
inline constexpr COLLAB_MSG kIMspeedModeRect = 20625;
// per-photo state was restored
inline constexpr COLLAB_MSG kIMphotoStateRestored = 20626;
inline constexpr COLLAB_MSG kIMnetworkDeviceStatus = 20627;
inline constexpr COLLAB_MSG kIMhwModelString = 20628;
inline constexpr COLLAB_MSG kIMxpaModelString = 20629;
inline constexpr COLLAB_MSG kIMabortRequested = 20630;
inline constexpr COLLAB_MSG kIMadfDuplexAvailable = 20631;
inline constexpr COLLAB_MSG kIMadfDuplexEnabled = 20632;
inline constexpr COLLAB_MSG kIMadfPrintScaleToFit = 20633;
inline constexpr COLLAB_MSG kIMpercentScaleDefault = 20634;
inline constexpr COLLAB_MSG kIMspfTmaScale = 20636;
// default resolution of feeder scans
inline constexpr COLLAB_MSG kIMdefaultADFResolution = 20638;
// also called kIMcopyScanMode
inline constexpr COLLAB_MSG kIMcopyScanEnabled = 20639;
inline constexpr COLLAB_MSG kIMautoRotateScanFromAPF = 20640;
inline constexpr COLLAB_MSG kIMdustAndScratchEnabled = 20648;
// also called kIMhwDustAndScratchOff
inline constexpr COLLAB_MSG kIMhwDustAndScratchEnabled = 20649;
inline constexpr COLLAB_MSG kIMdustAndScratchLevel = 20650;
inline constexpr COLLAB_MSG kIMxpaTemplateNumber = 20655;
inline constexpr COLLAB_MSG kIMendSession = 20656;
// published by TpageAnalysis
inline constexpr COLLAB_MSG kIManalysisMode = 20657;
// page analysis switched off
inline constexpr COLLAB_MSG kIManalysisDisabled = 20658;
// published by TpageAnalysis
inline constexpr COLLAB_MSG kIManalysisDone = 20659;
// switch of the scanner profile: the enhanced pipeline (dust stage choice)
inline constexpr COLLAB_MSG kIMuseNextGenPipeline = 20663;
inline constexpr COLLAB_MSG kIMrcfData = 20666;
inline constexpr COLLAB_MSG kIMrcfDataSize = 20667;
inline constexpr COLLAB_MSG kIMcancellationMode = 20669;
inline constexpr COLLAB_MSG kIMkodachromeAvail = 20670;
// also called kIMpictRender
inline constexpr COLLAB_MSG kIMrenderToPicture = 20677;

inline constexpr COLLAB_MSG kIMchooseDevice = 20679;
inline constexpr COLLAB_MSG kIMdeviceUsed = 20680;

// The scanner's hardware stages and their source.
// integer: the scanner's gamma tables: entries per channel, largest entry
// value, bytes per entry (0 when the driver cannot tell)
inline constexpr COLLAB_MSG kIMscannerGammaEntries = 20374;
inline constexpr COLLAB_MSG kIMscannerGammaMaxValue = 20375;
inline constexpr COLLAB_MSG kIMscannerGammaBytes = 20376;
// flag: the scanner applies a colour matrix itself
inline constexpr COLLAB_MSG kIMscannerHasRGBMatrix = 20319;
// pointer: the scanner's print matrix, nine doubles row by row
inline constexpr COLLAB_MSG kIMprintMatrix = 20441;
// pointer: the hardware tone stage's curves (Ttonemap) and its gamma-table
// record {bytes per table, red, green, blue}
inline constexpr COLLAB_MSG kIMscannerToneRed = 20380;
inline constexpr COLLAB_MSG kIMscannerToneGreen = 20381;
inline constexpr COLLAB_MSG kIMscannerToneBlue = 20382;
inline constexpr COLLAB_MSG kIMscannerGammaTables = 20383;
// integer: the final's resolution for adaptive lighting (final resolution x
// scale / 800; the cache's own is 20231); also called
// kIMretinexFinalResolution
inline constexpr COLLAB_MSG kIMretinexResolution = 20232;
// byte: the driver's scaling answer to the scan geometry (for the descreen
// stage); also called kIMsoftwareDescreen
inline constexpr COLLAB_MSG kIMscannerGeomScaled = 20447;

// The scanner's attributes (calibration and tuning) as the attribute
// collaborator answers them.
inline constexpr COLLAB_MSG kIMdefaultHighlight = 20034;
inline constexpr COLLAB_MSG kIMdefaultShadowADF = 20035;
inline constexpr COLLAB_MSG kIMuseBiselSmooth = 20208;
inline constexpr COLLAB_MSG kIMbiselSmoothSmooth = 20209;
inline constexpr COLLAB_MSG kIMbiselSmoothNoise = 20210;
inline constexpr COLLAB_MSG kIMbiselSharpenStrength0 = 20211;
inline constexpr COLLAB_MSG kIMbiselSharpenStrength1 = 20212;
inline constexpr COLLAB_MSG kIMbiselSharpenStrength2 = 20213;
inline constexpr COLLAB_MSG kIMbiselSharpenStrength3 = 20214;
inline constexpr COLLAB_MSG kIMbiselSharpenStrength4 = 20215;
inline constexpr COLLAB_MSG kIMbiselSharpenNoise0 = 20216;
inline constexpr COLLAB_MSG kIMbiselSharpenNoise1 = 20217;
inline constexpr COLLAB_MSG kIMbiselSharpenNoise2 = 20218;
inline constexpr COLLAB_MSG kIMbiselSharpenNoise3 = 20219;
inline constexpr COLLAB_MSG kIMbiselSharpenNoise4 = 20220;
inline constexpr COLLAB_MSG kIMuseBiselSharp = 20222;
inline constexpr COLLAB_MSG kIMbiselSharpSmooth = 20223;
inline constexpr COLLAB_MSG kIMbiselSharpClip = 20224;
inline constexpr COLLAB_MSG kIMuseFixAlgorithm = 20241;
inline constexpr COLLAB_MSG kIMselDPMaxDensity = 20242;
inline constexpr COLLAB_MSG kIMselDPRadius = 20243;
inline constexpr COLLAB_MSG kIMselDPFlare = 20244;
inline constexpr COLLAB_MSG kIMdarkAchromMidpointDensity = 20245;
inline constexpr COLLAB_MSG kIMdarkAchromSlope = 20246;
inline constexpr COLLAB_MSG kIMneg6x3Matrix = 20285;
inline constexpr COLLAB_MSG kIMneg3x3Matrix = 20286;
inline constexpr COLLAB_MSG kIMnegDensityStepSize = 20287;
inline constexpr COLLAB_MSG kIMnegOECFCoeffs = 20288;
inline constexpr COLLAB_MSG kIMscannerLacksBWSharpening = 20353;
inline constexpr COLLAB_MSG kIMreflGammaRed = 20356;
inline constexpr COLLAB_MSG kIMreflGammaGreen = 20357;
inline constexpr COLLAB_MSG kIMreflGammaBlue = 20358;
inline constexpr COLLAB_MSG kIMreflSlopeRed = 20359;
inline constexpr COLLAB_MSG kIMreflSlopeGreen = 20360;
inline constexpr COLLAB_MSG kIMreflSlopeBlue = 20361;
inline constexpr COLLAB_MSG kIMreflOffsetRed = 20362;
inline constexpr COLLAB_MSG kIMreflOffsetGreen = 20363;
inline constexpr COLLAB_MSG kIMreflOffsetBlue = 20364;
inline constexpr COLLAB_MSG kIMnegOffsetRed = 20398;
inline constexpr COLLAB_MSG kIMnegOffsetGreen = 20399;
inline constexpr COLLAB_MSG kIMnegOffsetBlue = 20400;
inline constexpr COLLAB_MSG kIMnegSlopeRed = 20401;
inline constexpr COLLAB_MSG kIMnegSlopeGreen = 20402;
inline constexpr COLLAB_MSG kIMnegSlopeBlue = 20403;
inline constexpr COLLAB_MSG kIMnegGammaRed = 20404;
inline constexpr COLLAB_MSG kIMnegGammaGreen = 20405;
inline constexpr COLLAB_MSG kIMnegGammaBlue = 20406;
inline constexpr COLLAB_MSG kIMslideOffsetRed = 20407;
inline constexpr COLLAB_MSG kIMslideOffsetGreen = 20408;
inline constexpr COLLAB_MSG kIMslideOffsetBlue = 20409;
inline constexpr COLLAB_MSG kIMslideSlopeRed = 20410;
inline constexpr COLLAB_MSG kIMslideSlopeGreen = 20411;
inline constexpr COLLAB_MSG kIMslideSlopeBlue = 20412;
inline constexpr COLLAB_MSG kIMslideGammaRed = 20413;
inline constexpr COLLAB_MSG kIMslideGammaGreen = 20414;
inline constexpr COLLAB_MSG kIMslideGammaBlue = 20415;
inline constexpr COLLAB_MSG kIMkodachromeOffsetRed = 20416;
inline constexpr COLLAB_MSG kIMkodachromeOffsetGreen = 20417;
inline constexpr COLLAB_MSG kIMkodachromeOffsetBlue = 20418;
inline constexpr COLLAB_MSG kIMkodachromeSlopeRed = 20419;
inline constexpr COLLAB_MSG kIMkodachromeSlopeGreen = 20420;
inline constexpr COLLAB_MSG kIMkodachromeSlopeBlue = 20421;
inline constexpr COLLAB_MSG kIMkodachromeGammaRed = 20422;
inline constexpr COLLAB_MSG kIMkodachromeGammaGreen = 20423;
inline constexpr COLLAB_MSG kIMkodachromeGammaBlue = 20424;
inline constexpr COLLAB_MSG kIMdarkCalOffset = 20425;
inline constexpr COLLAB_MSG kIMslideShadowDesaturation = 20426;
inline constexpr COLLAB_MSG kIMslideMatrix = 20427;
inline constexpr COLLAB_MSG kIMslideLogMatrix = 20428;
inline constexpr COLLAB_MSG kIMkodachromeSlideMatrix = 20429;
inline constexpr COLLAB_MSG kIMkodachromeSlideLogMatrix = 20430;
inline constexpr COLLAB_MSG kIMswPrintMatrix = 20431;
inline constexpr COLLAB_MSG kIMprintLogMatrix = 20432;
inline constexpr COLLAB_MSG kIMlinearizeBreakPoint = 20433;
inline constexpr COLLAB_MSG kIMlinearizeSmoothingRange = 20434;
inline constexpr COLLAB_MSG kIMmatrixBreakPoint = 20435;
inline constexpr COLLAB_MSG kIMmatrixSmoothingRange = 20436;
inline constexpr COLLAB_MSG kIMslideLinearizeBreakPoint = 20437;
inline constexpr COLLAB_MSG kIMslideLinearizeSmoothingRange = 20438;
inline constexpr COLLAB_MSG kIMslideMatrixBreakPoint = 20439;
inline constexpr COLLAB_MSG kIMslideMatrixSmoothingRange = 20440;
inline constexpr COLLAB_MSG kIMsmoothingLimit = 20442;
inline constexpr COLLAB_MSG kIMsmoothingMin = 20443;
inline constexpr COLLAB_MSG kIMmaxFlatbedExposureSlope = 20446;
inline constexpr COLLAB_MSG kIMsharpenStrength0 = 20499;
inline constexpr COLLAB_MSG kIMsharpenStrength1 = 20500;
inline constexpr COLLAB_MSG kIMsharpenStrength2 = 20501;
inline constexpr COLLAB_MSG kIMsharpenStrength3 = 20502;
inline constexpr COLLAB_MSG kIMsharpenStrength4 = 20503;
inline constexpr COLLAB_MSG kIMgrayMatrix = 20619;
inline constexpr COLLAB_MSG kIMgrayMatrixOffset = 20620;
inline constexpr COLLAB_MSG kIMgrayMatrixSlope = 20621;
inline constexpr COLLAB_MSG kIMgrayMatrixGamma = 20622;
inline constexpr COLLAB_MSG kIMslideDefaultSelection = 20623;
inline constexpr COLLAB_MSG kIMnegDefaultSelection = 20624;
inline constexpr COLLAB_MSG kIMdefaultReflectiveScale = 20635;
inline constexpr COLLAB_MSG kIMdefaultADFScale = 20637;
inline constexpr COLLAB_MSG kIMsoftenStrengthRed = 20641;
inline constexpr COLLAB_MSG kIMsoftenStrengthGreen = 20642;
inline constexpr COLLAB_MSG kIMsoftenStrengthBlue = 20643;
inline constexpr COLLAB_MSG kIMsoftenSkipPixLeft = 20644;
inline constexpr COLLAB_MSG kIMsoftenSkipPixRight = 20645;
inline constexpr COLLAB_MSG kIMdestreakCount = 20646;
inline constexpr COLLAB_MSG kIMdestreakCoeffs = 20647;
inline constexpr COLLAB_MSG kIMdustnscratchCount = 20651;
inline constexpr COLLAB_MSG kIMdustnscratchCoeffs = 20652;
inline constexpr COLLAB_MSG kIMhwDustnscratchCount = 20653;
inline constexpr COLLAB_MSG kIMhwDustnscratchCoeffs = 20654;
inline constexpr COLLAB_MSG kIMnegUseFixedAlgorithm = 20660;
inline constexpr COLLAB_MSG kIMslideUseFixedAlgorithm = 20661;
inline constexpr COLLAB_MSG kIMreflUseFixedAlgorithm = 20662;
inline constexpr COLLAB_MSG kIMgainHeadroomPrints = 20664;
inline constexpr COLLAB_MSG kIMgainHeadroomSlides = 20665;

// The scanner source's own values.
inline constexpr COLLAB_MSG kIMpreviewModeRescan = 20183;
inline constexpr COLLAB_MSG kIMdeEchoFilterXPA = 20226;
inline constexpr COLLAB_MSG kIMdeEchoFilterReflective = 20227;
inline constexpr COLLAB_MSG kIMsourceSpare = 20334;
inline constexpr COLLAB_MSG kIMsourceSpare2 = 20348;
inline constexpr COLLAB_MSG kIMhwOpticalResolution2 = 20457;
inline constexpr COLLAB_MSG kIMbestIQSpeedMode = 20366;
inline constexpr COLLAB_MSG kIMfastestIQSpeedMode = 20367;
inline constexpr COLLAB_MSG kIMdeviceIdentifierText = 20369;
inline constexpr COLLAB_MSG kIMdeviceFamily = 20370;
inline constexpr COLLAB_MSG kIMdeviceRecord = 20372;

// The tone and colour stages' own values.
// record address: the output gamma's master curve (a Ttonemap), published by TapplyStandardGamma
inline constexpr COLLAB_MSG kIMmasterCurve = 20045;
// record addresses: the print linearisation's red, green, blue and master curves (Ttonemap),
// published by the first TlinearizePrint
inline constexpr COLLAB_MSG kIMreflLinearizeRed = 20386;
inline constexpr COLLAB_MSG kIMreflLinearizeGreen = 20387;
inline constexpr COLLAB_MSG kIMreflLinearizeBlue = 20388;
inline constexpr COLLAB_MSG kIMreflLinearizeMaster = 20389;
// record addresses: the slide linearisation's red, green and blue curves (Ttonemap; the fourth
// is none), published by the first TtransparencyLinearize
inline constexpr COLLAB_MSG kIMslideLinearizeRed = 20390;
inline constexpr COLLAB_MSG kIMslideLinearizeGreen = 20391;
inline constexpr COLLAB_MSG kIMslideLinearizeBlue = 20392;
inline constexpr COLLAB_MSG kIMslideLinearizeMaster = 20393;
// record addresses: the negative linearisation's red, green and blue curves (Ttonemap; the master
// is none), published by the first TnegScanLinearize
inline constexpr COLLAB_MSG kIMnegLinearizeRed = 20394;
inline constexpr COLLAB_MSG kIMnegLinearizeGreen = 20395;
inline constexpr COLLAB_MSG kIMnegLinearizeBlue = 20396;
inline constexpr COLLAB_MSG kIMnegLinearizeMaster = 20397;
// none: the transparency-adapter setting changed (posted by TexposureSettings for the engine)
inline constexpr COLLAB_MSG kIMxpaChanged = 20469;
// none: the photo-negative setting changed (posted by TexposureSettings for the engine)
inline constexpr COLLAB_MSG kIMphotoNegativeChanged = 20470;
// fixed point: the negative rendering's headroom, 10^0.392 (published by TnegRender)
inline constexpr COLLAB_MSG kIMrenderHeadroom = 20668;
// flag: palette animation is possible; the photo stages act on 20115 and 20116 only while it is set
inline constexpr COLLAB_MSG kIMpaletteAnimation = 20117;
// fixed point: the colour-negative analysis's exposure target and its red, green and blue targets
// (published by TphotNeg)
inline constexpr COLLAB_MSG kIMnegExposureTarget = 20281;
inline constexpr COLLAB_MSG kIMnegRedTarget = 20282;
inline constexpr COLLAB_MSG kIMnegGreenTarget = 20283;
inline constexpr COLLAB_MSG kIMnegBlueTarget = 20284;
// fixed point: the slide analysis's midtone limit / 100 (no publisher: 0 gives the limit 20)
inline constexpr COLLAB_MSG kIMslideMidtoneLimit = 20445;
